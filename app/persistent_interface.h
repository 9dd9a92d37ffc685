// The interface that survives every scene load: a screen-space canvas over the map's and the
// level's interfaces with the money counter in the top-left corner.
#pragma once

namespace platform {
class World;
}

namespace app {

/// Drawing order of the persistent canvas: above the map's and the level's interfaces (order
/// 0), below the simulated ad card (1000).
inline constexpr int kPersistentInterfaceOrder = 100;

/// Creates the persistent interface root with its PersistentUIManager. While one is live a
/// second call builds nothing more (the new root removes itself).
void BuildPersistentInterface(platform::World& world);

}  // namespace app
