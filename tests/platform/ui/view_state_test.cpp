// View state kept headless: debug boxes and their expiry, animator parameters, button presses.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/debug_lines.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

using namespace platform;

TEST(DebugLines, BoxHasTwelveDistinctEdgesThatExpireWithGameTime) {
  World world;
  Bounds box(glm::vec3(0.0f), glm::vec3(2.0f, 4.0f, 6.0f));
  // Drawn at the world's present time with a life of one second, so the frame counts below can be
  // set against the expiry. The three sizes differ, so edges along different axes have different
  // lengths.
  DrawBox(world.debugLines(), box, kWhite, world.time().time, 1.0f);
  const auto& lines = world.debugLines().lines();
  ASSERT_EQ(lines.size(), 12u);
  std::set<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> edges;
  for (const DebugLine& l : lines) {
    // A segment's length equals its largest axis difference only when the other two differences
    // are zero, so a diagonal fails here.
    EXPECT_FLOAT_EQ(glm::length(l.to - l.from), std::max({std::abs(l.to.x - l.from.x),
                                                            std::abs(l.to.y - l.from.y),
                                                            std::abs(l.to.z - l.from.z)}))
        << "each edge runs along one axis";
    edges.insert({{l.from.x, l.from.y, l.from.z}, {l.to.x, l.to.y, l.to.z}});
  }
  EXPECT_EQ(edges.size(), 12u);
  // 59 frames come to about 0.983 s, just short of the one second. The two frames after the check
  // bring it to about 1.017 s, so rounding near exactly 1.0 cannot decide the result.
  for (int i = 0; i < 59; ++i) world.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(world.debugLines().lines().size(), 12u);
  world.RunFrame(1.0f / 60.0f);
  world.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(world.debugLines().lines().empty());
}

TEST(AnimatorState, BoolsAndTriggers) {
  World world;
  auto& animator = world.CreateObject("a").AddComponent<Animator>();
  EXPECT_FALSE(animator.GetBool("Run"));
  animator.SetBool("Run", true);
  EXPECT_TRUE(animator.GetBool("Run"));
  animator.SetTrigger("Roll");
  EXPECT_TRUE(animator.ConsumeTrigger("Roll"));
  EXPECT_FALSE(animator.ConsumeTrigger("Roll")) << "a trigger is used once";
  animator.SetTrigger("Explode");
  animator.ResetTrigger("Explode");
  EXPECT_FALSE(animator.ConsumeTrigger("Explode"));
  // The log keeps each SetTrigger in order. Neither consuming "Roll" nor resetting "Explode" takes
  // its entry out.
  EXPECT_EQ(animator.firedTriggers(), (std::vector<std::string>{"Roll", "Explode"}));
}

TEST(ButtonPress, OnlyInteractableActiveButtonsAct) {
  World world;
  GameObject& go = world.CreateObject("button");
  auto& button = go.AddComponent<UIButton>();
  int presses = 0;
  button.onClick = [&] { ++presses; };
  EXPECT_TRUE(button.Press());
  button.interactable = false;
  EXPECT_FALSE(button.Press());
  // Made interactable again first, so the inactive object is the one reason left for the next
  // refusal.
  button.interactable = true;
  go.SetActive(false);
  EXPECT_FALSE(button.Press());
  // Counts handler runs: the two refused presses must not have reached onClick.
  EXPECT_EQ(presses, 1);
}
