// Clip tracks of interface controls: a group's opacity and a graphic's colour alpha.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_clips.h"

using namespace platform;

TEST(UiClipTracks, FadeAGroupAndAnImageColourAlphaAndLeaveTheRestOfTheColour) {
  World world;
  GameObject& panel = world.CreateObject("Panel");
  auto& group = panel.AddComponent<CanvasGroup>();
  auto& image = panel.AddComponent<UIImage>();
  image.color = {0.2f, 0.4f, 0.6f, 1.0f};
  auto& animator = panel.AddComponent<Animator>();
  AnimationClip clip("Close", 0.4f);
  AlphaTrack(clip, group, {{0.0f, 1.0f}, {0.4f, 0.0f}});
  ColorAlphaTrack(clip, image, {{0.0f, 1.0f}, {0.4f, 0.5f}});
  animator.AddClip(clip);
  // This frame passes before the trigger, so it adds nothing to the clip's time.
  world.RunFrame(0.1f);
  animator.SetTrigger("Close");
  world.RunFrame(0.1f);
  // 0.1 s of 0.4 s is a quarter of the way: 1 to 0 gives 0.75, and 1 to 0.5 gives 0.875.
  EXPECT_NEAR(group.alpha, 0.75f, 1e-5f);
  EXPECT_NEAR(image.color.a, 0.875f, 1e-5f);
  // Four more frames reach 0.5 s, past the clip's end, where both values rest on their last keys.
  for (int i = 0; i < 4; ++i) world.RunFrame(0.1f);
  EXPECT_FLOAT_EQ(group.alpha, 0.0f);
  EXPECT_FLOAT_EQ(image.color.a, 0.5f);
  EXPECT_FLOAT_EQ(image.color.r, 0.2f);
  EXPECT_FLOAT_EQ(image.color.b, 0.6f);
}
