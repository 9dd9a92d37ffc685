// The window-to-render mapping: render size from the drawable and letterboxed pointer positions.
#include "platform/ui/window_view.h"

#include <algorithm>
#include <cmath>

namespace platform {

glm::ivec2 WindowView::RenderSizeFor(glm::ivec2 drawablePixels) {
  // Also keeps the division below from dividing by zero.
  if (drawablePixels.x <= 0 || drawablePixels.y <= 0) return {kRenderWidth, kShortestHeight};
  // The cast comes first so the whole product and quotient are in double: 1080x2400 gives 720 *
  // 2400 / 1080 = 1600.
  const double height = static_cast<double>(kRenderWidth) * drawablePixels.y / drawablePixels.x;
  const long rounded = std::lround(height);
  // A 1920x1080 drawable works out at 405 and is raised to 1280, which is what leaves bars at the
  // sides.
  return {kRenderWidth, static_cast<int>(std::clamp<long>(rounded, kShortestHeight, kTallestHeight))};
}

WindowView WindowView::For(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) {
  WindowView view;
  view.windowPoints = windowPoints;
  view.drawablePixels = drawablePixels;
  view.renderSize = RenderSizeFor(drawablePixels);
  return view;
}

glm::vec2 WindowView::ImageSize() const {
  const glm::vec2 drawable(drawablePixels);
  const glm::vec2 render(renderSize);
  if (render.x <= 0.0f || render.y <= 0.0f) return drawable;
  // The smaller ratio fits both axes: 720x1280 on 1920x1080 takes 0.84375, giving 607.5x1080.
  const float scale = std::min(drawable.x / render.x, drawable.y / render.y);
  return render * scale;
}

glm::vec2 WindowView::ImageOrigin() const {
  return (glm::vec2(drawablePixels) - ImageSize()) * 0.5f;
}

glm::vec2 WindowView::WindowPointToRender(glm::vec2 point) const {
  if (windowPoints.x <= 0 || windowPoints.y <= 0) return {0.0f, 0.0f};
  // Points to drawable pixels (high DPI), then flip to a bottom-left origin.
  const glm::vec2 perPoint = glm::vec2(drawablePixels) / glm::vec2(windowPoints);
  glm::vec2 pixel = point * perPoint;
  // The flip needs the drawable's height, so it follows the scaling from points.
  pixel.y = static_cast<float>(drawablePixels.y) - pixel.y;
  const glm::vec2 image = ImageSize();
  if (image.x <= 0.0f || image.y <= 0.0f) return {0.0f, 0.0f};
  // The origin is in drawable pixels, so it comes off before scaling. With the default sizes,
  // point (270, 240) becomes pixel (270, 720), then (360, 960).
  return (pixel - ImageOrigin()) * (glm::vec2(renderSize) / image);
}

glm::vec2 WindowView::NormalizedToRender(glm::vec2 normalized) const {
  return WindowPointToRender(normalized * glm::vec2(windowPoints));
}

}  // namespace platform
