// Backpack: the paper the character carries, as one stack and as colour groups. Opening a
// group darkens the colour's cells and shows its counter and arrows; closing it undoes them.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "level/pixel_art.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class BackpackColorUI;
class PaperTile;
class UIManager;

class Backpack : public platform::Behaviour {
 public:
  /// The carried papers of one colour, in arrival order.
  struct BackpackColor {
    PixelArt::ColorClass* ColorClass = nullptr;
    std::vector<PaperTile*> PaperTiles;
  };

  /// Height of one stack slot, world units.
  static constexpr float kSlotHeight = 0.05f;
  /// Largest sideways offset of a paper in its slot, x and z, world units.
  static constexpr float kSlotJitter = 0.03f;

  std::vector<PaperTile*> PaperTiles;  ///< index 0 at the bottom of the stack
  /// Open groups in opening order. Held by pointer so a group's address stays valid while
  /// others open and close.
  std::vector<std::unique_ptr<BackpackColor>> BackpackColors;
  int BackpackCapacity = 0;
  PixelArt::ColorClass* LastColorClass = nullptr;

  /// Opens a group for `colorClass` (the caller knows none is open): darkens the colour's
  /// cells, adds its HUD counter and one arrow per cluster, and returns the group.
  BackpackColor* AddBackpackColor(PixelArt::ColorClass* colorClass);
  /// Closes an open group (emptied by its caller): removes it, its counter and its arrows, and
  /// gives the colour's cells their light tint back. `backpackColor` is gone afterwards.
  void RemoveBackpackColor(BackpackColor* backpackColor);
  /// Local position of the next free slot: the current count times the slot height, jittered
  /// sideways by up to kSlotJitter.
  glm::vec3 GetStackPos() const;
  /// The slot position of index `index`, with fresh jitter (GetStackPos uses the count).
  static glm::vec3 StackSlot(size_t index);

  /// The open group of `colorClass` (compared by identity), or null.
  BackpackColor* FindColor(const PixelArt::ColorClass* colorClass) const;

 private:
  /// A HUD counter for a colour being opened, inactive: one put away when its colour closed,
  /// or a new copy of the template; null when there is none.
  BackpackColorUI* TakeCounter(UIManager& ui);

  /// Counters of closed colours, switched off under the HUD's strip for the next colour.
  std::vector<platform::Ref<BackpackColorUI>> spareCounters_;
};
