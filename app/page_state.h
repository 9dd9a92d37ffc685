// PageState: what the web page's test hook and its loading bar read of the game each time they
// ask: what is on screen, the picture in play, the character, the money, the painted cells, the
// settings panel and its gear button, and whether the store has writes pending. Plain reads of
// the running game, usable on any host.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace platform {
class World;
}

namespace app {

struct PageState {
  long long frame = 0;
  std::string scene = "loading";       ///< "loading", "map" or "level"
  std::string picture;                 ///< the picture in play; empty on the map
  std::optional<glm::vec2> character;  ///< the character's floor position (x, z) in a level
  int money = 0;
  int painted = 0;  ///< painted cells of the level in play
  int cells = 0;    ///< cells of the level in play
  bool settingsOpen = false;
  std::optional<glm::vec2> gear;  ///< the settings button's centre, render pixels (y up)
  bool saved = true;              ///< the store has no write pending
  int myPictures = 0;             ///< blocks of the player's own pictures on the map
  std::optional<glm::vec2> sizeChoice;  ///< the import card's 48-cell button, while it shows

  /// Reads the running game; `frame` is the host's count of frames shown.
  static PageState Read(platform::World& world, long long frame);
  /// As one JSON object, render-pixel points mapped by `toPage` (to CSS pixels of the page).
  std::string Json(const std::function<glm::vec2(glm::vec2)>& toPage) const;
};

}  // namespace app
