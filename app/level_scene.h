// Scene composition for a painting level: the templates a level is built from ("PixelArt",
// "Printer", "PaperTile"), the level scene "InGameScene" with its anchors, player, interface and
// cameras, and the long-lived objects of the map scene "GameScene" that a level needs.
#pragma once

#include <string>
#include <vector>

#include "app/map_scene.h"
#include "game/game_manager.h"
#include "powerups/powerup_manager.h"

namespace platform {
class Animator;
class GameObject;
class World;
}  // namespace platform

namespace app {

inline constexpr const char* kMapScene = "GameScene";
inline constexpr const char* kLevelScene = "InGameScene";

/// Scene values the level leaves to its scene.
struct LevelLayout {
  int printerRow = 4;                       ///< printers per row
  glm::vec3 artCenter{0.0f, 0.0f, 0.0f};    ///< the picture's first row and mean x land here
  glm::vec3 printersPos{0.0f, 0.0f, 3.0f};  ///< first printer row; rows go on along +z
  glm::vec3 recycler1{-7.0f, 0.0f, 3.0f};
  glm::vec3 recycler2{7.0f, 0.0f, 3.0f};
  glm::vec3 playerStart{0.0f, 0.0f, 1.5f};
  /// The follow camera (the perspective view), behind and above the point it watches a little
  /// ahead of the character; floating interfaces tilt to face it. Its direction is the camera's
  /// fixed tilt; the level sets its length from the picture's width (FieldFraming).
  glm::vec3 cameraOffset{0.0f, 15.0f, 9.0f};
};

/// The configured upgrades, read from assets/config/upgrades.json. An unreadable file is logged
/// and gives the three upgrades with plain values, so a level still starts.
std::vector<GameManager::Upgrade> LoadUpgradeTable(const std::string& path);

/// The powerup catalogue, read from assets/config/powerups.json. An unreadable file is logged and
/// gives no kinds: the game plays on without offers.
std::vector<PowerupManager::PowerupClass> LoadPowerupCatalogue(const std::string& path);

/// The character's body under `figure` (which turns to the running direction, facing +z),
/// animated from `animator`: the player in a level, the marker on the map.
void BuildFigure(platform::World& world, platform::GameObject& figure,
                 platform::Animator& animator);

/// Registers the level's templates in the world.
void RegisterLevelTemplates(platform::World& world, const LevelLayout& layout = {});
/// Creates the objects of the level scene.
void BuildLevelScene(platform::World& world, const LevelLayout& layout = {});
/// Creates the objects of the map scene: the picture database (loaded from the packaged
/// catalogue), the services, the main camera and the map, which builds itself on waking (with
/// MapContent::Full).
void BuildMapScene(platform::World& world, MapContent content = MapContent::Full);
/// Registers both scenes and the level's (and with the map, the map's) templates.
void RegisterScenes(platform::World& world, const LevelLayout& layout = {},
                    MapContent content = MapContent::Full);

}  // namespace app
