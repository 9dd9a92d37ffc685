// The map's two overlays composed in code: the map tutorial's highlight and pointing hand, and
// the compensation message (its template, and the inactive copy the persistent interface holds).
#pragma once

namespace platform {
class GameObject;
class World;
}  // namespace platform

class MapManager;
class PersistentUIManager;

namespace app {

/// Drawing order of the tutorial's canvas: above the map's interface (5), below the persistent
/// interface (100).
inline constexpr int kMapTutorialOrder = 50;
/// Drawing order of the compensation message: above the persistent interface (100), below the
/// simulated ad card (1000).
inline constexpr int kCompensationOrder = 200;

/// The map tutorial (hidden) under `mapObject`, its own screen-space canvas taking no presses;
/// sets `manager.MapTutorial`. Call while the map's object is still inactive, before the map
/// wakes and builds.
void BuildMapTutorial(platform::World& world, platform::GameObject& mapObject, MapManager& manager);

/// Registers the "ProgressionLostMessage" template: the message that the map puts on screen.
void RegisterMapOverlayTemplates(platform::World& world);

/// The compensation message's template copy, kept inactive under the persistent interface's
/// root; sets `manager.NewMapProgressionLost`.
void BuildCompensationTemplate(platform::World& world, platform::GameObject& persistentRoot,
                               PersistentUIManager& manager);

}  // namespace app
