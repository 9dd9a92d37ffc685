// Backpack: the paper the character carries, as one stack and as colour groups.
// (Adding and removing paper come with the player; here it holds its lists and capacity.)
#pragma once

#include <vector>

#include "level/pixel_art.h"
#include "platform/object.h"
#include "platform/routine.h"

class PaperTile;

class Backpack : public platform::Behaviour {
 public:
  /// The carried papers of one colour, in arrival order.
  struct BackpackColor {
    PixelArt::ColorClass* ColorClass = nullptr;
    std::vector<PaperTile*> PaperTiles;
  };

  std::vector<PaperTile*> PaperTiles;  ///< index 0 at the bottom of the stack
  /// Open groups in opening order. Held by pointer so a group's address stays valid while
  /// others open and close.
  std::vector<std::unique_ptr<BackpackColor>> BackpackColors;
  int BackpackCapacity = 0;
  PixelArt::ColorClass* LastColorClass = nullptr;
};
