// The pieces of the level's interface layout, each built under the object it is given; the
// level interface puts them together (level_interface.cpp).
#pragma once

namespace platform {
class GameObject;
class Transform;
class World;
}  // namespace platform
class UIManager;

namespace app::layout {

// Heads-up display (hud_layout.cpp).
/// The arrow template "ColorDirection": a round badge in the colour (or the trash-can look) with
/// a pointer that turns toward the target.
platform::GameObject& BuildColorDirection(platform::World& world, platform::Transform* parent);
/// The counter template "BackpackColorUI": a badge in the colour with the number, a radial
/// ring of the painted share and the percentage under it.
platform::GameObject& BuildBackpackColorUI(platform::World& world, platform::Transform* parent);
/// The counters strip, the arrows' holder and the backpack gauge, under `hud`.
void BuildHud(platform::World& world, platform::GameObject& hud, UIManager& ui);
/// The joystick with its drawn base and knob.
void BuildJoystick(platform::World& world, platform::GameObject& root);

// Banner and end-of-level screen (end_screen_layout.cpp).
void BuildColorBanner(platform::World& world, platform::GameObject& root, UIManager& ui);
void BuildEndScreen(platform::World& world, platform::GameObject& root, UIManager& ui);

}  // namespace app::layout
