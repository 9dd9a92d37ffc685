// WindowView: how a window's points, its drawable pixels and the game's render target line up,
// and the conversion of a pointer from window points to render pixels. Pure maths, headless.
#pragma once

#include <glm/glm.hpp>

namespace platform {

/// One window as the host sees it. Window points are what the windowing system reports pointer
/// positions in (top-left origin, y down); drawable pixels are the framebuffer's (more than the
/// points on a high-DPI screen); the render target is 720 pixels wide with the drawable's
/// aspect as far as a portrait phone goes (9:16 to 9:21), drawn onto the drawable scaled with its
/// aspect kept and centred: a wider window shows the portrait game between bars, a taller one
/// between bars above and below.
struct WindowView {
  static constexpr int kRenderWidth = 720;
  static constexpr int kShortestHeight = 1280;  ///< 9:16
  static constexpr int kTallestHeight = 1680;   ///< 9:21

  glm::ivec2 windowPoints{540, 960};
  glm::ivec2 drawablePixels{540, 960};
  glm::ivec2 renderSize{720, 1280};

  /// The view of a window of these sizes: the render size follows the drawable. A drawable
  /// with no area (a minimised window) gives the portrait reference size.
  static WindowView For(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);
  /// 720 wide, height = 720 * drawable height / drawable width rounded, kept within the
  /// portrait range (1280 to 1680).
  static glm::ivec2 RenderSizeFor(glm::ivec2 drawablePixels);

  /// Drawable pixels of the render target's image: bottom-left corner (y up) and size.
  glm::vec2 ImageOrigin() const;
  glm::vec2 ImageSize() const;
  /// A window point (top-left origin, y down) as render pixels from the bottom-left corner.
  /// Points over the letterbox bars land outside 0..renderSize; they are not clamped.
  glm::vec2 WindowPointToRender(glm::vec2 point) const;
  /// A touch's normalised window coordinates (0..1 across, top-left origin) as render pixels.
  glm::vec2 NormalizedToRender(glm::vec2 normalized) const;
};

}  // namespace platform
