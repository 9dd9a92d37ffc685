// GameSession: what a host (the window, the headless run, tessera-sim) does with the game: boot
// it through the loading screen and the map, follow where it is (a level in play, the map at
// rest), and act as a player's finger would on the map and the end screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

class PixelArtBlock;

namespace platform {
class World;
}

namespace app {

/// One built-in picture as the catalogue lists it.
struct PictureEntry {
  std::string id;
  std::string name;
};

class GameSession {
 public:
  using Frame = std::function<void()>;

  /// Registers the scenes and loads the loading scene, which brings up the map; the map then
  /// starts the first picture for a new player, or takes a returning one back into the level
  /// left unfinished, or shows itself. Says first, once, when progress will not be saved (a
  /// store that can only be read or that lives in memory).
  static void Boot(platform::World& world);
  /// The built-in pictures in catalogue order; empty before the map scene or when none loaded.
  static std::vector<PictureEntry> Pictures();

  /// The block whose level is being played: loaded, shown and handed to the player. Null on
  /// the map and during a move.
  static PixelArtBlock* BlockInPlay();
  /// The map is built, shown and at rest (no move running, no level shown).
  static bool MapAtRest();
  /// Runs `frame` (one whole frame of the host) until a level is in play or the map is at rest;
  /// false when that did not happen within `maxFrames`.
  static bool RunUntilSettled(const Frame& frame, long long maxFrames);

  /// The first block on the map (canvas order, then block order) showing picture `id`.
  static PixelArtBlock* FindBlock(const std::string& id);
  /// The block a player goes for on the map: the one the map tutorial points at, else the first
  /// open, unfinished block of those the map framed last, else the first open unfinished block
  /// of the map. Null when none is open.
  static PixelArtBlock* BlockToPlay();
  /// Touches the block's play button and lets go, as a finger would (two frames). False when
  /// the button is not shown or the touch did not land on it.
  static bool TapBlock(platform::World& world, PixelArtBlock& block, const Frame& frame);
  /// Plays picture `id` through its block, as its button would (locked blocks too: a developer's
  /// start), after going back to the map when another level is in play. Runs frames until the
  /// level is in play; false with a message otherwise.
  static bool PlayPicture(const std::string& id, const Frame& frame, std::string& error);

  /// Presses the end screen's decline once it shows (and its button does): how the demo and
  /// the tools leave a finished picture.
  static void DeclineEndScreen();
  /// The end screen is up.
  static bool EndScreenShown();
  /// The rating prompt is up and waits for a star.
  static bool RatingAsked();
  /// Taps star `stars` (1 to 5) of the rating prompt when it waits for one; false otherwise.
  static bool AnswerRating(int stars);
};

}  // namespace app
