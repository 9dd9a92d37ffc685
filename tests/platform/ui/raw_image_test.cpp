// A raw image at its texture's native size: one interface unit a pixel, whatever the anchors.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {
namespace {

TEST(RawImageTest, NativeSizeIsTheTexturesPixelsEvenUnderStretchedAnchors) {
  World world;
  GameObject& block = world.CreateObject("block");
  block.AddComponent<RectTransform>().SetSizeDelta({300, 200});
  GameObject& preview = world.CreateObject("preview", &block.transform());
  RectTransform& rect = preview.AddComponent<RectTransform>();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});  // stretched over the block
  rect.SetSizeDelta({0, 0});
  UIRawImage& raw = preview.AddComponent<UIRawImage>();

  raw.SetNativeSize();  // no texture yet: left as it is
  EXPECT_EQ(rect.size(), glm::vec2(300, 200));

  raw.texture = std::make_shared<Texture>(12, 7);
  raw.SetNativeSize();
  EXPECT_EQ(rect.size(), glm::vec2(12, 7));
  EXPECT_EQ(rect.anchorMax(), rect.anchorMin());

  // Without a rectangle nothing happens (and nothing breaks).
  UIRawImage& loose = world.CreateObject("loose").AddComponent<UIRawImage>();
  loose.texture = raw.texture;
  loose.SetNativeSize();
  EXPECT_EQ(loose.gameObject().GetComponent<RectTransform>(), nullptr);
}

}  // namespace
}  // namespace platform
