// The map scene's own objects: the main camera that every scene draws through, and under the
// map's object its camera rig, the player's marker, the map's interface and the sea around the
// canvases.
#pragma once

namespace platform {
class GameObject;
class World;
}  // namespace platform

class MapManager;

namespace app {

/// What the map scene carries.
enum class MapContent {
  Full,       ///< the map built from its description, with its camera, marker and interface
  LevelOnly,  ///< the long-lived objects a level needs and no map (level tests, benchmarks)
};

/// The main camera with its brain; it survives scene loads, so the level's virtual cameras and
/// the map's rig hand over to one another.
platform::GameObject& BuildMainCamera(platform::World& world);

/// The map's objects under `mapObject` (built inactive, before `manager` wakes), with the
/// manager's fields pointing at them.
void BuildMapObjects(platform::World& world, platform::GameObject& mapObject, MapManager& manager);

}  // namespace app
