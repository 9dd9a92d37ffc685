// Scenes and templates: background loads with progress and held activation, single-mode
// replacement that spares persistent objects, the loaded notification, template copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"

using platform::Component;
using platform::GameObject;
using platform::LoadSceneMode;
using platform::Ref;
using platform::SceneDefinition;
using platform::World;

namespace {


// The tests drive a real World through its scene and template registries, then read counters and
// object lookups to see what happened. A Marker adds one to an int owned by the test when it
// awakes, so that int must stay valid for as long as the marker can still wake. The fixture
// registers the scenes and records load steps, awakes and loaded names. Tests that expect objects
// to be gone run a frame before looking.
struct Marker : Component {
  explicit Marker(int* counter) : awakes(counter) {}
  int* awakes;
  void Awake() override { ++*awakes; }
};

// A world with two scenes: "Menu" (one object) and "Level" (three load steps, one object).
class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scenes().Register("Menu", [](World& w) { w.CreateObject("menu-root"); });
    SceneDefinition level;
    // Each step only counts, so stepsRun tells how far loading got, apart from build, which shows
    // in levelAwakes.
    for (int i = 0; i < 3; ++i) level.loadSteps.push_back([this] { ++stepsRun; });
    level.build = [this](World& w) {
      w.CreateObject("level-root").AddComponent<Marker>(&levelAwakes);
    };
    world.scenes().Register("Level", level);
    // Names are appended in the order the notifications arrive, whatever the load mode, so a test
    // can check both which scenes loaded and in what order.
    world.scenes().AddLoadedHandler([this](const platform::SceneInfo& s, LoadSceneMode) {
      loaded.push_back(s.name);
    });
  }
  World world;
  int stepsRun = 0;
  int levelAwakes = 0;
  std::vector<std::string> loaded;
};

}  // namespace

TEST_F(SceneFixture, BackgroundLoadReportsProgressAndHoldsActivation) {
  ASSERT_TRUE(world.scenes().Load("Menu"));
  auto load = world.scenes().LoadAsync("Level");
  load.SetAllowSceneActivation(false);
  std::vector<float> progress;
  // Eight frames are more than the three load steps need, so the later ones show progress resting
  // while activation is held.
  for (int i = 0; i < 8; ++i) {
    world.RunFrame(kStep);
    progress.push_back(load.progress());
  }
  EXPECT_EQ(stepsRun, 3) << "one load step a frame";
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_FLOAT_EQ(progress.back(), 0.9f) << "loaded, waiting for activation";
  EXPECT_FALSE(load.isDone());
  // While activation is held, build has not run: no marker has woken and the old scene is still in
  // place.
  EXPECT_EQ(levelAwakes, 0);
  EXPECT_NE(world.Find("menu-root"), nullptr);

  load.SetAllowSceneActivation(true);
  // One frame after permission is enough to build the new scene, remove the old one and finish the
  // operation.
  world.RunFrame(kStep);
  EXPECT_TRUE(load.isDone());
  EXPECT_FLOAT_EQ(load.progress(), 1.0f);
  EXPECT_EQ(levelAwakes, 1);
  EXPECT_EQ(world.scenes().activeScene().name, "Level");
  EXPECT_EQ(world.Find("menu-root"), nullptr) << "single mode replaces the previous scene";
  EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Level"}));
}

TEST_F(SceneFixture, SingleLoadSparesPersistentObjectsWithTheirChildren) {
  world.scenes().Load("Menu");
  GameObject& keeper = world.CreateObject("keeper");
  GameObject& child = world.CreateObject("keeper-child", &keeper.transform());
  world.DontDestroyOnLoad(child);  // marks the whole tree through its root
  GameObject& doomed = world.CreateObject("doomed");
  // The plain references can't be tested once their objects are destroyed; a Ref turns false
  // instead, so all three are taken before the load.
  Ref<GameObject> rk(keeper), rc(child), rd(doomed);
  world.scenes().Load("Level");
  world.RunFrame(kStep);
  EXPECT_TRUE(rk);
  EXPECT_TRUE(rc);
  EXPECT_FALSE(rd);
  // Only the child was passed in, yet its root carries the persistent scene's id.
  EXPECT_EQ(keeper.sceneId(), World::kPersistentScene);
}

TEST_F(SceneFixture, AdditiveLoadKeepsTheActiveScene) {
  world.scenes().Load("Menu");
  world.scenes().Load("Level", LoadSceneMode::Additive);
  EXPECT_NE(world.Find("menu-root"), nullptr);
  EXPECT_NE(world.Find("level-root"), nullptr);
  EXPECT_EQ(world.scenes().activeScene().name, "Menu");
  EXPECT_TRUE(world.scenes().IsLoaded("Level"));
  EXPECT_NE(world.Find("level-root")->sceneId(), world.Find("menu-root")->sceneId());
  // A new single load removes both scenes' objects.
  world.scenes().Load("Menu");
  world.RunFrame(kStep);
  EXPECT_EQ(world.Find("level-root"), nullptr);
  // Menu was already loaded, so a count of 1 shows that its earlier instance went too, not just
  // Level.
  EXPECT_EQ(world.scenes().loadedScenes().size(), 1u);
}

TEST_F(SceneFixture, UnknownSceneFailsCleanly) {
  platform::LogCapture log;
  auto load = world.scenes().LoadAsync("Nowhere");
  // A failed load also counts as done, so code waiting on isDone() doesn't wait forever and must
  // check failed() as well.
  EXPECT_TRUE(load.isDone());
  EXPECT_TRUE(load.failed());
  EXPECT_FALSE(world.scenes().Load("Nowhere"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Nowhere"));
  world.RunFrame(kStep);
  EXPECT_TRUE(loaded.empty());
}

TEST_F(SceneFixture, HandlerCanBeRemoved) {
  int calls = 0;
  int id = world.scenes().AddLoadedHandler([&](auto&, auto) { ++calls; });
  world.scenes().Load("Menu");
  world.scenes().RemoveLoadedHandler(id);
  // This second load would raise calls to 2 if the handler were still registered.
  world.scenes().Load("Menu");
  EXPECT_EQ(calls, 1);
}

TEST(Templates, CopiesAreBuiltInactiveThenActivatedAsStored) {
  World world;
  int awakes = 0;
  // Starts true so that the later false can only come from the builder having run.
  bool activeDuringBuild = true;
  auto builder = [&](World& w, platform::Transform* parent) -> GameObject& {
    // The root must be inactive before the child is added: the child is active itself, but its
    // inactive parent keeps the Marker from waking during the build.
    GameObject& root = w.CreateObject("Coin", parent, /*active=*/false);
    GameObject& child = w.CreateObject("Mesh", &root.transform());
    child.AddComponent<Marker>(&awakes);
    activeDuringBuild = child.activeInHierarchy();
    return root;
  };
  world.templates().Register("Coin", builder);
  // The same builder serves both templates, so the final active state comes from the registration
  // and not from the root's flag.
  world.templates().Register("HiddenCoin", builder, /*storedActive=*/false);

  GameObject& parent = world.CreateObject("parent");
  parent.transform().SetPosition({5, 0, 0});
  GameObject* a = world.templates().Instantiate("Coin", &parent.transform());
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(activeDuringBuild);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_EQ(awakes, 1);
  EXPECT_EQ(a->transform().parent(), &parent.transform());

  // glm::quat takes w first, so this is the identity rotation.
  GameObject* b = world.templates().Instantiate("Coin", {1, 2, 3}, glm::quat(1, 0, 0, 0));
  EXPECT_FLOAT_EQ(b->transform().position().y, 2.0f);
  EXPECT_EQ(awakes, 2);

  GameObject* hidden = world.templates().Instantiate("HiddenCoin");
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(awakes, 2) << "a template stored inactive wakes when the caller activates it";
  hidden->SetActive(true);
  EXPECT_EQ(awakes, 3);

  // The capture has to exist before the failing call for the error to be recorded.
  platform::LogCapture log;
  EXPECT_EQ(world.templates().Instantiate("Missing"), nullptr);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Missing"));
}
