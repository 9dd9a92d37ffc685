// The loading screen: the animated text, the background load of the map scene with its held
// activation, the hold and the fade, the version, and the screen's life across the load.
#include "app/loading.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/level_scene.h"
#include "platform/core/app_info.h"
#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace {

using platform::GameObject;

constexpr int kLoadingFramesPerSecond = 60;
constexpr int kLoadingTextFrames = 15;  // 0.25 s at 1/60 s

// A world with the loading scene loaded and a small stand-in for the map scene: `loadSteps`
// background steps (one a frame), then a build that makes one object and notes the frame.
class LoadingTest : public ::testing::Test {
 protected:
  void Boot(int loadSteps, bool registerMap = true) {
    if (registerMap) {
      platform::SceneDefinition map;
      for (int i = 0; i < loadSteps; ++i) map.loadSteps.push_back([this] { ++stepsRun; });
      map.build = [this](platform::World& w) {
        ++builds;
        stepsAtBuild = stepsRun;
        activatedAt = frame;
        w.CreateObject("MapStandIn");
      };
      world.scenes().Register(app::kMapScene, map);
    }
    app::RegisterLoadingScene(world);
    ASSERT_TRUE(world.scenes().Load(app::kLoadingScene));
    // An object of the loading scene that does not survive: the map's load replaces it.
    leftover = world.CreateObject("LoadingSceneLeftover");
    loading = world.FindObjectOfType<app::Loading>();
    ASSERT_NE(loading.get(), nullptr);
  }
  void Step() {
    ++frame;
    driver.Step();
  }
  const std::string& Text() const { return loading->loadingText->text; }
  float Alpha() const { return loading->Canvas->alpha; }
  bool Shown() const { return loading && loading->gameObject().activeInHierarchy(); }

  platform::World world;
  platform::FixedStepDriver driver{world};
  platform::Ref<app::Loading> loading;
  platform::Ref<GameObject> leftover;
  int frame = 0;  // frames run since the loading scene came up
  int stepsRun = 0;
  int stepsAtBuild = -1;
  int builds = 0;
  int activatedAt = -1;
};

// The text shows "loading" at once, then every quarter second the next of the four texts: the
// four make a loop of one second. The map loads slowly here, so the text runs for four loops.
TEST_F(LoadingTest, TheTextCyclesThroughItsFourStepsInALoopOfOneSecond) {
  Boot(4 * kLoadingFramesPerSecond + 30);
  const char* kTexts[] = {"loading", "loading.", "loading..", "loading..."};
  EXPECT_EQ(Text(), "loading");
  for (int n = 1; n <= 4 * kLoadingFramesPerSecond; ++n) {
    Step();
    const int quarter = n / kLoadingTextFrames;
    const std::string expected = quarter == 0 ? "loading" : kTexts[(quarter - 1) % 4];
    ASSERT_EQ(Text(), expected) << "after frame " << n;
  }
  EXPECT_EQ(builds, 0) << "still loading";
}

// The map scene activates in the frame after its load finished (once), replacing the loading
// scene's other objects; the screen then stays a second, fades over a second and is hidden,
// and its text no longer changes.
TEST_F(LoadingTest, TheMapActivatesOnceLoadedThenTheScreenHoldsFadesAndHides) {
  constexpr int kSteps = 5;
  Boot(kSteps);
  int fadeStart = -1, hiddenAt = -1;
  float lastAlpha = 1.0f;
  while (frame < 5 * kLoadingFramesPerSecond && hiddenAt < 0) {
    Step();
    if (activatedAt < 0) {
      EXPECT_EQ(world.Find("MapStandIn"), nullptr);
      continue;
    }
    if (!Shown()) {
      hiddenAt = frame;
      break;
    }
    const float alpha = Alpha();
    if (fadeStart < 0 && alpha < 1.0f) fadeStart = frame;
    EXPECT_LE(alpha, lastAlpha) << "frame " << frame;
    if (fadeStart > 0) {
      EXPECT_LT(alpha, lastAlpha) << "the fade moves every frame";
    }
    lastAlpha = alpha;
  }
  // Steps in frames 1..5, "loaded" in frame 6, activation allowed then and made in frame 7.
  EXPECT_EQ(activatedAt, kSteps + 2);
  EXPECT_EQ(stepsAtBuild, kSteps);
  EXPECT_EQ(builds, 1);
  EXPECT_NE(world.Find("MapStandIn"), nullptr);
  EXPECT_FALSE(leftover) << "the map's load replaces the loading scene";
  ASSERT_GT(fadeStart, 0);
  ASSERT_GT(hiddenAt, 0);
  EXPECT_NEAR(fadeStart - activatedAt, kLoadingFramesPerSecond, 2) << "held one second";
  EXPECT_NEAR(hiddenAt - fadeStart, kLoadingFramesPerSecond, 2) << "faded over one second";
  ASSERT_TRUE(loading) << "hidden, not destroyed";
  EXPECT_FLOAT_EQ(Alpha(), 0.0f);

  const std::string last = Text();
  for (int i = 0; i < kLoadingFramesPerSecond; ++i) {
    Step();
    ASSERT_EQ(Text(), last) << "the text stops with the screen";
  }
  EXPECT_FALSE(Shown());
  EXPECT_EQ(builds, 1);
}

// The screen shows the build's version from its first frame.
TEST_F(LoadingTest, TheVersionTextIsTheApplicationsVersion) {
  Boot(1);
  EXPECT_FALSE(platform::app::Version().empty());
  EXPECT_EQ(loading->VersionText->text, platform::app::Version());
}

// The loading object survives the map's load and every later one, still hidden.
TEST_F(LoadingTest, TheLoadingObjectSurvivesSceneLoads) {
  Boot(2);
  while (activatedAt < 0 && frame < kLoadingFramesPerSecond) Step();
  ASSERT_GT(activatedAt, 0);
  Step();
  ASSERT_TRUE(loading);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(loading->gameObject().sceneId(), platform::World::kPersistentScene);
  for (int i = 0; i < 3 * kLoadingFramesPerSecond; ++i) Step();
  EXPECT_FALSE(Shown());
  world.scenes().Register("Other", [](platform::World& w) { w.CreateObject("Other"); });
  world.scenes().Load("Other");
  Step();
  EXPECT_TRUE(loading);
}

// Without a map scene to load the error is logged and the screen stays up, rather than fading
// away to an empty world.
TEST_F(LoadingTest, AMapSceneThatCannotLoadIsLoggedAndTheScreenStays) {
  platform::LogCapture log;
  Boot(0, /*registerMap=*/false);
  for (int i = 0; i < 4 * kLoadingFramesPerSecond; ++i) Step();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, app::kMapScene));
  EXPECT_TRUE(Shown());
  EXPECT_FLOAT_EQ(Alpha(), 1.0f);
  EXPECT_NE(Text().find("loading"), std::string::npos) << "still animating";
}

// The screen is a full-screen canvas over the game's interfaces that takes every press, with
// the name and the texts the Loading component drives.
TEST_F(LoadingTest, TheScreenCoversEverythingAndCarriesTheNameAndItsTexts) {
  Boot(1);
  GameObject& root = loading->gameObject();
  const auto* canvas = root.GetComponent<platform::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->mode, platform::Canvas::Mode::ScreenSpace);
  EXPECT_GT(canvas->sortingOrder, 0);
  EXPECT_LT(canvas->sortingOrder, 1000) << "the ad card stays on top";
  EXPECT_EQ(loading->Canvas.get(), root.GetComponent<platform::CanvasGroup>());
  std::vector<std::string> texts;
  for (const auto* label : world.FindObjectsOfType<platform::UIText>())
    texts.push_back(label->text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Tessera"), texts.end());
  const auto* backdrop =
      root.transform().Find("Background")->gameObject().GetComponent<platform::UIImage>();
  ASSERT_NE(backdrop, nullptr);
  EXPECT_TRUE(backdrop->raycastTarget);
}

// On short and tall phones alike every element lies on screen, inside the margin, and the
// logo, the name and the loading text keep apart, top to bottom.
TEST_F(LoadingTest, TheScreenFitsShortAndTallPhones) {
  Boot(1);
  struct Box {
    glm::vec2 min, max;
  };
  auto box = [&](const char* name) {
    platform::Transform* found = loading->transform().Find(name);
    EXPECT_NE(found, nullptr) << name;
    glm::vec3 corners[4];
    found->gameObject().GetComponent<platform::RectTransform>()->GetWorldCorners(corners);
    return Box{glm::vec2(corners[0]), glm::vec2(corners[2])};
  };
  const glm::vec2 kPhones[] = {{720.0f, 1280.0f}, {720.0f, 1560.0f}, {720.0f, 960.0f}};
  for (const glm::vec2& screen : kPhones) {
    SCOPED_TRACE(screen.y);
    loading->gameObject().GetComponent<platform::CanvasScaler>()->Apply(screen);
    for (const char* name : {"Logo", "Title", "LoadingText", "VersionText"}) {
      SCOPED_TRACE(name);
      const Box b = box(name);
      EXPECT_GE(b.min.x, 24.0f - 0.01f);
      EXPECT_GE(b.min.y, 24.0f - 0.01f);
      EXPECT_LE(b.max.x, screen.x - 24.0f + 0.01f);
      EXPECT_LE(b.max.y, screen.y - 24.0f + 0.01f);
    }
    EXPECT_GT(box("Logo").min.y, box("Title").max.y);
    EXPECT_GT(box("Title").min.y, box("Floor").max.y) << "the name stands above the floor";
    EXPECT_GT(box("Floor").max.y, box("LoadingText").max.y) << "the text lies on the floor";
  }
}

}  // namespace
