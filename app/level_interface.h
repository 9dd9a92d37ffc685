// The level's interface: the screen-space canvas with the heads-up display (arrows, colour
// counters, backpack gauge), the whole-picture buttons, the colour banner and the end-of-level
// screen, and the templates of the arrows and counters. The money counter is the persistent
// interface's (persistent_interface.h).
#pragma once

namespace platform {
class World;
}

namespace app {

/// Registers "ColorDirection" and "BackpackColorUI" (stored inactive).
void RegisterInterfaceTemplates(platform::World& world);
/// Creates the level's interface root with its UIManager.
void BuildLevelInterface(platform::World& world);

}  // namespace app
