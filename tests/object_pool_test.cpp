// Object pool: start-up pools and their holders, hand-out order, growth by one when every copy
// is in use, the fixed pool, the two messages, resource loading with and without a prefix, and
// the instance.
#include "player/object_pooling_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"

namespace {

using platform::GameObject;
using platform::LogCapture;
using platform::LogLevel;

constexpr const char* kMissingMessage =
    "We are dynamic, but we could not find the object asked for(AndUseResourceFolder was false), "
    "so we returned null!";
constexpr const char* kSearchMessage =
    "Searching resoruce folder for item now instead since we were unable to find a pooledObject "
    "of the name: ";

// Counts its wake-ups, so a test sees whether a pooled copy woke before it was handed out.
class Marker : public platform::Component {
 public:
  // One counter for the whole program, not one per copy. The fixture's constructor zeroes it, so
  // each test counts from 0 whatever ran before.
  static int enables;
  void OnEnable() override { ++enables; }
};
int Marker::enables = 0;

// Gives the root a Marker and one child, so a copy is a small hierarchy rather than a bare object.
// The name passed here belongs to the source object; a pool is expected to replace it on its
// copies.
GameObject& BuildMarked(platform::World& world, platform::Transform* parent, const char* name) {
  GameObject& root = world.CreateObject(name, parent, false);
  root.AddComponent<Marker>();
  world.CreateObject("Mesh", &root.transform());
  return root;
}

class ObjectPoolTest : public ::testing::Test {
 protected:
  ObjectPoolTest() : driver(world) {
    Marker::enables = 0;
    // Stored active, as a scene's template would be: the pool must still hand out copies that
    // have not woken.
    world.templates().Register("Coin",
                               [](platform::World& w, platform::Transform* p) -> GameObject& {
                                 return BuildMarked(w, p, "Coin");
                               });
    // Two registrations serve the name "Spark": this one is reached with the prefix "Pooled/", the
    // next without a prefix. Both roots are called "SparkSource", so a copy named "Spark" proves
    // that the pool renamed it.
    world.templates().Register("Pooled/Spark",
                               [](platform::World& w, platform::Transform* p) -> GameObject& {
                                 return BuildMarked(w, p, "SparkSource");
                               });
    world.templates().Register("Spark",
                               [](platform::World& w, platform::Transform* p) -> GameObject& {
                                 return BuildMarked(w, p, "SparkSource");
                               });
  }

  // A manager with the given pools, started by one frame.
  ObjectPoolingManager& MakeManager(std::vector<ObjectPoolingManager::TemplateEntry> entries,
                                    bool dynamic = true) {
    // The object is created inactive so that the entries and the dynamic flag are in place before
    // the manager starts. SetActive and the single Step then run the start-up, so the pools are
    // already filled when the reference is returned.
    GameObject& go = world.CreateObject("ObjectPoolingManager", nullptr, false);
    auto& manager = go.AddComponent<ObjectPoolingManager>();
    manager.templateEntries = std::move(entries);
    manager.dynamic = dynamic;
    go.SetActive(true);
    driver.Step();
    return manager;
  }

  // Takes a copy and puts it to use, as the coin dropper does.
  GameObject* Take(ObjectPoolingManager& manager, const std::string& name = "Coin") {
    GameObject* object = manager.getPooledObject(name);
    // Activating is what marks a copy as in use; without it the next request would return the same
    // copy. The null check lets tests call this on a pool that may have nothing to give.
    if (object) object->SetActive(true);
    return object;
  }

  // Must stay declared before the driver: members are built in declaration order, and the driver
  // is constructed from the world. They are destroyed in reverse, so the driver goes first.
  platform::World world;
  platform::FixedStepDriver driver;
};

TEST_F(ObjectPoolTest, StartFillsEachEntryUnderItsHolderWithSleepingCopies) {
  auto& manager = MakeManager({{"Coin", 3}, {"Spark", 2}});

  ASSERT_EQ(manager.pooledObjects.size(), 2u);
  // The index equals the number of pools made so far, so two entries leave it at 2.
  EXPECT_EQ(manager.currentIndex, 2);
  const char* holders[] = {"Coin Pool", "Spark Pool"};
  const size_t sizes[] = {3, 2};
  for (size_t i = 0; i < 2; ++i) {
    const auto& pool = manager.pooledObjects[i];
    ASSERT_TRUE(pool.poolHolder);
    EXPECT_TRUE(pool.hasParent);
    EXPECT_EQ(pool.poolHolder->name(), holders[i]);
    EXPECT_EQ(pool.poolHolder->transform().parent(), &manager.transform());
    ASSERT_EQ(pool.pooledObjectList.size(), sizes[i]);
    for (const auto& copy : pool.pooledObjectList) {
      ASSERT_TRUE(copy);
      EXPECT_FALSE(copy->activeSelf());
      EXPECT_EQ(copy->name(), pool.template_);  // named like the template, no "(Clone)"
      EXPECT_EQ(copy->transform().parent(), &pool.poolHolder->transform());
    }
  }
  // Five copies now exist and none has woken, so the pool must keep them inactive from the moment
  // they are made, not switch them off afterwards.
  EXPECT_EQ(Marker::enables, 0);
}

TEST_F(ObjectPoolTest, HandsOutTheFirstFreeCopyInListOrder) {
  auto& manager = MakeManager({{"Coin", 3}});
  const auto& list = manager.pooledObjects[0].pooledObjectList;

  GameObject* first = manager.getPooledObject("Coin");
  EXPECT_EQ(first, list[0].get());
  EXPECT_EQ(manager.getPooledObject("Coin"), first) << "an untaken copy is still free";

  first->SetActive(true);
  GameObject* second = Take(manager);
  EXPECT_EQ(second, list[1].get());
  // One wake-up comes from activating the first copy and one from Take activating the second. The
  // requests themselves add none.
  EXPECT_EQ(Marker::enables, 2) << "a copy wakes when the user activates it";

  // Given back by deactivating, wherever it now sits in the scene.
  first->transform().SetParent(nullptr);
  // The copy has already left its holder, so being found again shows that only its active state
  // decides whether it is free, not its parent. The list stays at 3 because a free copy is
  // preferred to growth.
  first->SetActive(false);
  EXPECT_EQ(manager.getPooledObject("Coin"), first);
  EXPECT_EQ(list.size(), 3u);
}

TEST_F(ObjectPoolTest, AFullPoolGrowsByOneAndReturnsTheNewCopy) {
  auto& manager = MakeManager({{"Coin", 3}});
  auto& pool = manager.pooledObjects[0];
  for (int i = 0; i < 3; ++i) ASSERT_NE(Take(manager), nullptr);

  // All three copies are in use on entry, so each request adds one: 4, 5, then 6.
  for (size_t expected = 4; expected <= 6; ++expected) {
    GameObject* grown = manager.getPooledObject("Coin");
    ASSERT_EQ(pool.pooledObjectList.size(), expected);
    EXPECT_EQ(grown, pool.pooledObjectList.back().get());
    EXPECT_FALSE(grown->activeSelf());
    EXPECT_EQ(grown->transform().parent(), &pool.poolHolder->transform());
    // Puts the new copy to use so that the next round finds the pool full again. Left inactive, it
    // would simply be returned again and the size would stop at 4.
    grown->SetActive(true);
  }
  EXPECT_EQ(manager.pooledObjects.size(), 1u) << "growing adds copies, not pools";
}

TEST_F(ObjectPoolTest, GrowthFollowsTheIncreaseAmount) {
  auto& manager = MakeManager({{"Coin", 1}});
  // Set after start-up, because the amount is read when the pool grows. One copy in use plus three
  // new ones makes 4, and the request returns index 3, leaving indices 1 and 2 free.
  manager.dynamicIncraseAmount = 3;
  Take(manager);
  GameObject* grown = manager.getPooledObject("Coin");
  const auto& list = manager.pooledObjects[0].pooledObjectList;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(grown, list.back().get()) << "the newest copy, not the first new one";
}

TEST_F(ObjectPoolTest, AFixedPoolInUseGivesNothingWithoutAMessage) {
  auto& manager = MakeManager({{"Coin", 2}}, /*dynamic=*/false);
  Take(manager);
  Take(manager);
  // Capturing starts after both copies are taken, so only the two failing requests are checked: a
  // full pool and an unknown name. With dynamic off, both return null silently.
  LogCapture log;
  EXPECT_EQ(manager.getPooledObject("Coin"), nullptr);
  EXPECT_EQ(manager.getPooledObject("Unknown"), nullptr);
  EXPECT_EQ(manager.pooledObjects[0].pooledObjectList.size(), 2u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ObjectPoolTest, OnlyTheFirstPoolOfANameIsSearchedAndGrown) {
  // Equal names are not merged: each entry gets its own pool. Once the first pool's only copy is
  // taken, the request grows that pool from 1 to 2 even though the second still has two free
  // copies.
  auto& manager = MakeManager({{"Coin", 1}, {"Coin", 2}});
  Take(manager);
  GameObject* next = manager.getPooledObject("Coin");
  EXPECT_EQ(manager.pooledObjects[0].pooledObjectList.size(), 2u);
  EXPECT_EQ(next, manager.pooledObjects[0].pooledObjectList.back().get());
  EXPECT_EQ(manager.pooledObjects[1].pooledObjectList.size(), 2u);
  EXPECT_FALSE(manager.pooledObjects[1].pooledObjectList[0]->activeSelf());
}

TEST_F(ObjectPoolTest, ANameNoPoolHasLogsTheFirstMessageAndGivesNothing) {
  auto& manager = MakeManager({{"Coin", 1}});
  // "Spark" is a registered template but has no pool here, so registration alone is not enough
  // while the resource folder is off.
  for (const char* name : {"Spark", "coin"}) {  // names match exactly, case included
    LogCapture log;
    EXPECT_EQ(manager.getPooledObject(name), nullptr) << name;
    ASSERT_EQ(log.Lines().size(), 1u) << name;
    EXPECT_EQ(log.Lines()[0].text, kMissingMessage);
  }
  EXPECT_EQ(manager.pooledObjects.size(), 1u);
  EXPECT_EQ(manager.currentIndex, 1);
}

// One prefix setting and the template key it should lead to when "Spark" is requested. "Pooled/"
// is joined in front of the name, giving "Pooled/Spark"; "EMPTY" stands for no prefix, giving
// plain "Spark".
struct ResourceCase {
  const char* filePath;
  const char* source;  // the registered template the copies must come from
};

TEST_F(ObjectPoolTest, ResourceLoadingMakesAPoolOfFiveUnderTheRequestedName) {
  const ResourceCase cases[] = {{"Pooled/", "Pooled/Spark"}, {"EMPTY", "Spark"}};
  for (const ResourceCase& c : cases) {
    SCOPED_TRACE(c.filePath);
    auto& manager = MakeManager({{"Coin", 1}});
    manager.useResourceFolder = true;
    manager.filePath = c.filePath;
    LogCapture log;

    GameObject* first = manager.getPooledObject("Spark");

    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Lines()[0].text, std::string(kSearchMessage) + "Spark");
    ASSERT_EQ(manager.pooledObjects.size(), 2u);
    EXPECT_EQ(manager.currentIndex, 2);
    // Taken only after the request, since adding a pool can move the vector's elements. No pool is
    // added later in the round, so the reference stays valid.
    const auto& pool = manager.pooledObjects[1];
    EXPECT_EQ(pool.template_, "Spark");
    EXPECT_EQ(pool.source, c.source);
    ASSERT_TRUE(pool.poolHolder);
    EXPECT_EQ(pool.poolHolder->name(), "Spark Pool");
    ASSERT_EQ(pool.pooledObjectList.size(), 5u);
    // A newly loaded pool hands out its first copy, unlike a grown pool, which hands out its last.
    EXPECT_EQ(first, pool.pooledObjectList[0].get());
    for (const auto& copy : pool.pooledObjectList) {
      EXPECT_EQ(copy->name(), "Spark");
      EXPECT_FALSE(copy->activeSelf());
    }

    // The next request finds the new pool.
    log.Clear();
    // With index 0 in use, the next request must give index 1 from the existing pool, with no
    // second search message and no third pool.
    first->SetActive(true);
    EXPECT_EQ(manager.getPooledObject("Spark"), pool.pooledObjectList[1].get());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(manager.pooledObjects.size(), 2u);
    // Ends the round with its manager gone, the Step carrying out the destruction, so the next
    // case starts with a fresh one.
    world.Destroy(manager.gameObject());
    driver.Step();
  }
}

TEST_F(ObjectPoolTest, AResourceThatIsNoTemplateGivesNothingAndMakesNoPool) {
  auto& manager = MakeManager({});
  manager.useResourceFolder = true;
  manager.filePath = "Missing/";
  LogCapture log;
  EXPECT_EQ(manager.getPooledObject("Spark"), nullptr);
  // The search is announced before the load is tried, so a failed load logs both this line and an
  // error naming the joined path. The pool list and index stay untouched, leaving no half-made
  // pool behind.
  EXPECT_TRUE(log.Contains(LogLevel::Info, std::string(kSearchMessage) + "Spark"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Missing/Spark"));
  EXPECT_TRUE(manager.pooledObjects.empty());
  EXPECT_EQ(manager.currentIndex, 0);
}

TEST_F(ObjectPoolTest, TheLatestManagerIsTheInstanceUntilItIsDestroyed) {
  auto& first = MakeManager({});
  EXPECT_EQ(ObjectPoolingManager::instance.get(), &first);
  auto& second = MakeManager({});
  EXPECT_EQ(ObjectPoolingManager::instance.get(), &second);

  // Destroying an older manager must not clear the instance, which already points to the newer
  // one. Only when the current instance is destroyed does the handle become empty.
  world.Destroy(first.gameObject());
  driver.Step();
  EXPECT_EQ(ObjectPoolingManager::instance.get(), &second);
  world.Destroy(second.gameObject());
  driver.Step();
  EXPECT_FALSE(ObjectPoolingManager::instance);
}

}  // namespace
