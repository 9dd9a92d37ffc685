// Building blocks of the game's interface layouts: rectangles placed in the 720 x 1280 portrait
// reference, images, texts, drop shadows and buttons, and the palette they share.
#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {
class World;
}

namespace app::ui {

// The palette: white cards, dark slate text, saturated accents.
inline constexpr platform::Color kCard{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr platform::Color kSlate{0.16f, 0.17f, 0.22f, 1.0f};
inline constexpr platform::Color kMuted{0.45f, 0.47f, 0.55f, 1.0f};
inline constexpr platform::Color kRewardGreen{0.30f, 0.78f, 0.40f, 1.0f};
inline constexpr platform::Color kCoinGold{1.0f, 0.78f, 0.2f, 1.0f};
inline constexpr platform::Color kSoftShadow{0.0f, 0.0f, 0.0f, 0.25f};
/// The night-blue dim laid over the game behind a panel, as opaque as `alpha`.
constexpr platform::Color Backdrop(float alpha) {
  return {0.07f, 0.08f, 0.13f, alpha};
}
inline constexpr glm::vec2 kShadowOffset{0.0f, -6.0f};
/// Distance kept from every screen edge, reference pixels.
inline constexpr float kSafeMargin = 24.0f;
/// Height of the top bar's controls (the money pill, the round buttons) and the gap between
/// them, reference pixels.
inline constexpr float kTopButton = 96.0f;
inline constexpr float kTopGap = 20.0f;

// Anchor points of the parent's rectangle.
inline constexpr glm::vec2 kTopLeft{0.0f, 1.0f};
inline constexpr glm::vec2 kTop{0.5f, 1.0f};
inline constexpr glm::vec2 kTopRight{1.0f, 1.0f};
inline constexpr glm::vec2 kCentre{0.5f, 0.5f};
inline constexpr glm::vec2 kBottom{0.5f, 0.0f};
inline constexpr glm::vec2 kLeft{0.0f, 0.5f};
inline constexpr glm::vec2 kRight{1.0f, 0.5f};

/// Makes `root` a screen-space canvas drawn at `sortingOrder`, laid out for the 720 x 1280
/// portrait reference (the host applies the real screen size every frame).
platform::Canvas& ScreenCanvas(platform::GameObject& root, int sortingOrder = 0);

/// A child rectangle pinned at `anchor` of its parent (the pivot at the same fractions unless
/// given), `position` away from it, `size` reference pixels.
platform::GameObject& Rect(platform::World& world, platform::GameObject& parent, const char* name,
                           glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                           bool active = true);
platform::GameObject& Rect(platform::World& world, platform::GameObject& parent, const char* name,
                           glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size,
                           bool active);
/// A child rectangle covering its parent, inset by `inset` on every side.
platform::GameObject& Stretch(platform::World& world, platform::GameObject& parent,
                              const char* name, float inset = 0.0f, bool active = true);

/// A decoration: pointers pass through it to what lies below (the joystick, for one).
platform::UIImage& Image(platform::GameObject& object, const std::string& sprite,
                         platform::Color color);
/// An image that takes pointers (buttons, backdrops that must block the joystick).
platform::UIImage& SolidImage(platform::GameObject& object, const std::string& sprite,
                              platform::Color color);
platform::UIText& Text(platform::GameObject& object, const std::string& text, float fontSize,
                       platform::Color color,
                       platform::UIText::Align align = platform::UIText::Align::Center);
platform::UIShadow& Shadow(platform::GameObject& object, platform::Color color = kSoftShadow,
                           glm::vec2 offset = kShadowOffset);

/// A round button (white, with a slate icon, unless told otherwise), `diameter` reference pixels,
/// its press calling `onClick`. The icon's object is named "Icon".
platform::UIButton& RoundButton(platform::World& world, platform::GameObject& parent,
                                const char* name, const char* icon, glm::vec2 anchor,
                                glm::vec2 position, float diameter, bool active,
                                std::function<void()> onClick, platform::Color fill = kCard,
                                platform::Color iconColor = kSlate);

}  // namespace app::ui
