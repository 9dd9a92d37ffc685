// The window-to-render mapping: the render size from the drawable, and pointer positions from
// window points through high-DPI scaling and letterbox bars to render pixels (y up).
#include "platform/ui/window_view.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A portrait phone's aspect is kept; a square or landscape window shows the portrait game
// between bars, and so does a window taller than 9:21.
TEST(WindowViewTest, RenderSizeIs720WideWithTheDrawablesAspectWithinThePortraitRange) {
  struct Case {
    glm::ivec2 drawable;
    glm::ivec2 expected;
  } cases[] = {
      {{540, 960}, {720, 1280}},   {{1080, 1920}, {720, 1280}}, {{1080, 2340}, {720, 1560}},
      {{1080, 2520}, {720, 1680}}, {{1080, 3000}, {720, 1680}}, {{1000, 1001}, {720, 1280}},
      {{1920, 1080}, {720, 1280}}, {{960, 540}, {720, 1280}},   {{7, 10}, {720, 1280}},
      {{0, 960}, {720, 1280}},     {{540, 0}, {720, 1280}},     {{100000, 1}, {720, 1280}},
  };
  for (const Case& c : cases) {
    const glm::ivec2 size = WindowView::RenderSizeFor(c.drawable);
    EXPECT_EQ(size, c.expected) << c.drawable.x << "x" << c.drawable.y;
  }
}

TEST(WindowViewTest, WindowPointsMapToRenderPixelsThroughDpiAndLetterbox) {
  struct Case {
    const char* what;
    glm::ivec2 points;
    glm::ivec2 drawable;
    glm::ivec2 render;  // forced, to make bars appear
    glm::vec2 point;
    glm::vec2 expected;
  } cases[] = {
      {"top-left corner", {540, 960}, {540, 960}, {720, 1280}, {0, 0}, {0, 1280}},
      {"bottom-right", {540, 960}, {540, 960}, {720, 1280}, {540, 960}, {720, 0}},
      {"centre", {540, 960}, {540, 960}, {720, 1280}, {270, 480}, {360, 640}},
      {"high DPI, twice the pixels", {540, 960}, {1080, 1920}, {720, 1280}, {135, 240}, {180, 960}},
      // A square window showing a portrait image: bars left and right, 250 px each.
      {"pillarbox left edge", {1000, 1000}, {1000, 1000}, {720, 1440}, {250, 0}, {0, 1440}},
      {"pillarbox bar", {1000, 1000}, {1000, 1000}, {720, 1440}, {0, 500}, {-360, 720}},
      {"pillarbox centre", {1000, 1000}, {1000, 1000}, {720, 1440}, {500, 500}, {360, 720}},
      // A tall window showing a square image: bars top and bottom, 100 points each.
      {"letterbox with DPI", {500, 700}, {1000, 1400}, {720, 720}, {250, 100}, {360, 720}},
      {"letterbox bottom edge", {500, 700}, {1000, 1400}, {720, 720}, {0, 600}, {0, 0}},
  };
  for (const Case& c : cases) {
    WindowView view = WindowView::For(c.points, c.drawable);
    view.renderSize = c.render;
    const glm::vec2 got = view.WindowPointToRender(c.point);
    EXPECT_NEAR(got.x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 1e-3f) << c.what;
  }
}

TEST(WindowViewTest, NormalisedTouchesUseTheSameMapping) {
  WindowView view = WindowView::For({1000, 1000}, {2000, 2000});
  view.renderSize = {720, 1440};
  const glm::vec2 got = view.NormalizedToRender({0.5f, 0.25f});
  EXPECT_NEAR(got.x, 360.0f, 1e-3f);
  EXPECT_NEAR(got.y, 1080.0f, 1e-3f);
  // A window with no area maps everything to the origin instead of dividing by zero.
  const WindowView empty = WindowView::For({0, 0}, {0, 0});
  EXPECT_EQ(empty.WindowPointToRender({10, 10}), glm::vec2(0.0f));
}

}  // namespace
}  // namespace platform
