// MapManager: the JSON forms of the map's records, the completed list read from "Save_V2" at
// creation, the "Currency" key, the level count and the single long-lived instance.
#include "map/map_manager.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_manager.h"
#include "map/pixel_canvas.h"
#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace {

using BlockClass = PixelCanvas::PixelArtBlockClass;
using CanvasClass = PixelCanvas::PixelCanvasClass;

// ---- Records ----------------------------------------------------------------------------------

BlockClass MakeBlock() {
  // PixelArt, CurrentPixelart and CreatedConnected stay at their defaults, because the expected
  // texts below show them as null.
  BlockClass block;
  block.localPosition = glm::vec3(1.0f, 0.0f, -2.5f);
  block.Level.PixelArtSerilizedId = "cat";
  block.Level.completed = true;
  block.Level.TotalEarningInLevel = 3;
  block.SerializedConnectedId = {"heart", "tree"};
  return block;
}

// This is the Level part of MakeBlock() as text. BlockJson() and CanvasJson() embed it, so a
// changed value in MakeBlock() has to change here too: "cat", true and 3 appear in both.
constexpr const char* kLevelJson =
    R"({"PixelArtSerilizedId":"cat","completed":true,"PixelArt":null,)"
    R"("CurrentPixelart":null,"TotalEarningInLevel":3})";

std::string BlockJson() {
  return std::string(R"({"localPosition":{"x":1,"y":0,"z":-2.5},"Level":)") + kLevelJson +
         R"(,"CreatedConnected":null,"SerializedConnectedId":["heart","tree"]})";
}

// The id and the position with z 30 repeat what the first test sets on its canvas by hand; only
// the block inside comes from the shared helpers.
std::string CanvasJson() {
  return R"({"CanvasId":"first","CanvasPosition":{"x":0,"y":0,"z":30},"PixelArtBlocks":[)" +
         BlockJson() + R"(],"CreatedPixelArtBlocks":null})";
}

TEST(MapRecords, WriteTheirFieldsByNameInDeclarationOrderAndRuntimeMembersAsNull) {
  CanvasClass canvas;
  canvas.CanvasId = "first";
  canvas.CanvasPosition = glm::vec3(0.0f, 0.0f, 30.0f);
  canvas.PixelArtBlocks = {MakeBlock()};
  MapManager::CanvasCluster cluster;
  cluster.PixelCanvasList = {canvas};

  struct Case {
    const char* record;
    std::string written;
    std::string expected;
  };
  // Each record contains the one before it, so the first failing row names the innermost record
  // whose writing is wrong.
  const Case cases[] = {
      {"Level", platform::ToJson(MakeBlock().Level), kLevelJson},
      {"PixelArtBlockClass", platform::ToJson(MakeBlock()), BlockJson()},
      {"PixelCanvasClass", platform::ToJson(canvas), CanvasJson()},
      {"CanvasCluster", platform::ToJson(cluster), R"({"PixelCanvasList":[)" + CanvasJson() + "]}"},
  };
  // Compared as parsed values: member order counts (ordered objects), number layout does not.
  for (const Case& c : cases)
    EXPECT_EQ(platform::Json::parse(c.written), platform::Json::parse(c.expected))
        << c.record << ": " << c.written;
}

TEST(MapRecords, ReadingIgnoresRuntimeMembersAndKeepsDefaultsForAbsentFields) {
  // A stored description whose runtime members hold leftovers, and blocks missing fields.
  const std::string text = R"({"PixelCanvasList":[{"CanvasId":"first",
      "CanvasPosition":{"x":2,"z":-4},
      "CreatedPixelArtBlocks":[7,8],
      "PixelArtBlocks":[
        {"localPosition":{"x":1,"y":0,"z":-2.5},
         "Level":{"PixelArtSerilizedId":"cat","PixelArt":{"ArtId":"dog"},"CurrentPixelart":5,
                  "TotalEarningInLevel":12},
         "CreatedConnected":"junk","SerializedConnectedId":["heart"]},
        {"Level":{"PixelArtSerilizedId":"heart","completed":true}}]}]})";
  // The first block has no "completed" and the canvas position has no y, while the second block
  // lacks its position and links. None of these gaps is an error: they read as false, 0, the
  // origin and an empty list.
  const auto cluster = platform::FromJson<MapManager::CanvasCluster>(text);

  ASSERT_EQ(cluster.PixelCanvasList.size(), 1u);
  const CanvasClass& canvas = cluster.PixelCanvasList[0];
  EXPECT_EQ(canvas.CanvasId, "first");
  EXPECT_EQ(canvas.CanvasPosition, glm::vec3(2.0f, 0.0f, -4.0f));
  // The stored 7 and 8 could not be blocks at all. They are skipped without being looked at, where
  // a declared field of the wrong type would throw.
  EXPECT_TRUE(canvas.CreatedPixelArtBlocks.empty());
  ASSERT_EQ(canvas.PixelArtBlocks.size(), 2u);

  const BlockClass& first = canvas.PixelArtBlocks[0];
  EXPECT_EQ(first.Level.PixelArtSerilizedId, "cat");
  EXPECT_FALSE(first.Level.completed);
  EXPECT_EQ(first.Level.PixelArt, nullptr);
  EXPECT_EQ(first.Level.CurrentPixelart, nullptr);
  EXPECT_EQ(first.Level.TotalEarningInLevel, 12);
  EXPECT_TRUE(first.CreatedConnected.empty());
  EXPECT_EQ(first.SerializedConnectedId, (std::vector<std::string>{"heart"}));

  const BlockClass& second = canvas.PixelArtBlocks[1];
  EXPECT_EQ(second.localPosition, glm::vec3(0.0f));
  EXPECT_TRUE(second.Level.completed);
  EXPECT_TRUE(second.SerializedConnectedId.empty());
}

// An object stands where a list belongs, then a list where a vector's object belongs. Both surface
// as platform::JsonError, so a caller needs to catch only that type for a badly shaped record.
TEST(MapRecords, AWrongTypeIsOneTypedError) {
  EXPECT_THROW(platform::FromJson<MapManager::CanvasCluster>(R"({"PixelCanvasList":{}})"),
               platform::JsonError);
  EXPECT_THROW(platform::FromJson<BlockClass>(R"({"localPosition":[1,0,2]})"), platform::JsonError);
}

// ---- The live map -----------------------------------------------------------------------------

class MapManagerTest : public ::testing::Test {
 protected:
  // The store is shared by the whole process and outlives each test's world, so a record left by
  // one test would be read when the next one creates its map.
  void SetUp() override { platform::Store().DeleteAll(); }

  // The map reads the save record while the component is being added, without a frame having run.
  // Anything it should find must therefore be stored before this call. The world owns the returned
  // component.
  MapManager& MakeMap(const std::string& name = "Map") {
    return world.CreateObject(name).AddComponent<MapManager>();
  }
  // Writes a complete record through GameManager::Save, replacing an earlier one. The fixed 10 is
  // the money that creation is later expected to show.
  static void StoreLevels(const std::vector<std::string>& levels) {
    GameManager::Save save;
    save.Levels = levels;
    save.Money = 10;
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  }

  // The driver is built on the world, so the world must be declared first; it is then also
  // destroyed last.
  platform::World world;
  platform::FixedStepDriver driver{world};
};

TEST_F(MapManagerTest, ANewPlayerHasLevelZeroAndNoMoney) {
  MapManager& map = MakeMap();
  EXPECT_EQ(MapManager::instance.get(), &map);
  EXPECT_EQ(map.CompletedLevelCount(), 0);
  EXPECT_EQ(map.TotalCurrency, 0);
  EXPECT_FALSE(platform::Store().HasKey(GameManager::kSaveKey)) << "creation writes nothing";
}

TEST_F(MapManagerTest, CreationReadsTheCompletedListFromTheSaveRecordInOrder) {
  StoreLevels({"heart", "cat", "tree"});
  MapManager& map = MakeMap();
  EXPECT_EQ(map.CompletedPixelArtIds, (std::vector<std::string>{"heart", "cat", "tree"}));
  EXPECT_EQ(map.CompletedLevelCount(), 3);
  EXPECT_EQ(map.TotalCurrency, 10) << "a returning player sees their coins on the map";
}

TEST_F(MapManagerTest, ReadingAgainReplacesTheList) {
  StoreLevels({"heart"});
  MapManager& map = MakeMap();
  // Neither this entry nor the 25 below is in the store. The second read drops the entry because
  // the list is replaced, not merged, yet keeps 25 although the record says 10: the record's money
  // counts at creation only.
  map.CompletedPixelArtIds.push_back("unsaved");
  map.TotalCurrency = 25;  // banked since the record was written
  StoreLevels({"heart", "cat"});
  EXPECT_TRUE(map.ReadCompletedList());
  EXPECT_EQ(map.CompletedPixelArtIds, (std::vector<std::string>{"heart", "cat"}));
  EXPECT_EQ(map.TotalCurrency, 25) << "reading the list again leaves the money alone";
}

// The parameter is the raw text stored under the save key.
class FaultySaveTest : public MapManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FaultySaveTest, IsLoggedLeavesTheListAndTheStoredText) {
  platform::Store().SetString(GameManager::kSaveKey, GetParam());
  // The capture has to exist before the map does, since the message is logged during creation.
  platform::LogCapture log;
  MapManager& map = MakeMap();
  EXPECT_TRUE(log.Contains("Faulty save or old save"));
  EXPECT_TRUE(map.CompletedPixelArtIds.empty());
  EXPECT_EQ(MapManager::instance.get(), &map) << "the map goes on";

  // After creation the list is empty anyway, which would not show whether a failed read clears it.
  // With an entry put in first, the second read must return false and leave that entry alone.
  map.CompletedPixelArtIds = {"heart"};
  EXPECT_FALSE(map.ReadCompletedList());
  EXPECT_EQ(map.CompletedPixelArtIds, (std::vector<std::string>{"heart"}));
  EXPECT_EQ(platform::Store().GetString(GameManager::kSaveKey), GetParam());
}

// The texts fail in different ways: no JSON at all, a list cut short, a string where the list
// belongs, an array as the whole record, and one string buried under very deep nesting.
INSTANTIATE_TEST_SUITE_P(
    Texts, FaultySaveTest,
    ::testing::Values("not json", R"({"Levels":["heart")", R"({"Levels":"heart"})", "[]", "",
                      R"({"Levels":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[)"
                      R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["heart"]]]]]]]]]]]]])"
                      R"(]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"));

// The map reads "Levels" alone: what can be read of it is read, and a wrong field elsewhere in the
// record does not cost the player the completed pictures.
TEST_F(MapManagerTest, ReadsWhatCanBeReadOfTheCompletedList) {
  // "levels" is the list expected afterwards. "whole" is the expected return value, and an error
  // must be logged exactly when it is false.
  struct Case {
    const char* text;
    std::vector<std::string> levels;
    bool whole;
  };
  // From [1,"heart",null,"cat",{}] the two strings are kept in order and the result is false. With
  // [1,2] nothing is usable, but since "Levels" is a list it still replaces the old one, leaving
  // it empty. That differs from the faulty records above, where the old list stays.
  const Case cases[] = {
      {R"({"Levels":["heart","cat"],"Money":"lots"})", {"heart", "cat"}, true},
      {R"({"Levels":["heart","cat"],"Upgrades":[{"Prices":"x"}],"Money":5})",
       {"heart", "cat"},
       true},
      {R"({"Levels":[1,"heart",null,"cat",{}]})", {"heart", "cat"}, false},
      {R"({"Levels":[1,2]})", {}, false},
  };
  MapManager& map = MakeMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::Store().SetString(GameManager::kSaveKey, c.text);
    // Seeded anew for each case, so that the expected empty list proves a replacement and not
    // merely a list nobody touched.
    map.CompletedPixelArtIds = {"unsaved"};
    // A new capture for each round keeps an error from an earlier case out of this one's check.
    platform::LogCapture log;
    EXPECT_EQ(map.ReadCompletedList(), c.whole);
    EXPECT_EQ(map.CompletedPixelArtIds, c.levels);
    EXPECT_EQ(log.Contains(platform::LogLevel::Error, "Faulty save or old save"), !c.whole);
    EXPECT_EQ(platform::Store().GetString(GameManager::kSaveKey), c.text)
        << "reading writes nothing";
  }
}

TEST_F(MapManagerTest, CurrencyKeyRoundTripsAndAMissingKeyKeepsTheMoney) {
  MapManager& map = MakeMap();
  map.TotalCurrency = 250;
  map.LoadSave();
  EXPECT_EQ(map.TotalCurrency, 250) << "no key: unchanged";

  map.Save();
  // The fallback of -1 tells a missing key apart from any amount the test stores.
  EXPECT_EQ(platform::Store().GetInt("Currency", -1), 250);
  map.TotalCurrency = 0;
  map.LoadSave();
  EXPECT_EQ(map.TotalCurrency, 250);

  platform::Store().SetString("Currency", "many");
  map.TotalCurrency = 7;
  map.LoadSave();
  EXPECT_EQ(map.TotalCurrency, 7) << "a key holding text counts as missing";

  // Coins still owed for painted cells are stored with the money, and not counted twice when
  // read back while they are still owed.
  map.TotalCurrency = 40;
  // With 40 banked and 2 owed, Save() stores 42. LoadSave() takes the 2 still owed off again and
  // arrives at 40; BankCoins(2) then turns them into money, giving 42. Without the subtraction
  // each load would add the owed coins once more.
  map.OweCoins(2);
  map.Save();
  EXPECT_EQ(platform::Store().GetInt("Currency", -1), 42);
  map.LoadSave();
  EXPECT_EQ(map.TotalCurrency, 40);
  map.BankCoins(2);
  EXPECT_EQ(map.TotalCurrency, 42);
  // Nothing is owed any more, so the stored number must come back exactly. Using INT_MIN as a
  // marker for "no key" would fail here.
  platform::Store().SetInt("Currency", INT_MIN);
  map.LoadSave();
  EXPECT_EQ(map.TotalCurrency, INT_MIN) << "the lowest int is a stored value, not a missing one";
}

TEST_F(MapManagerTest, ASecondMapRemovesItsWholeObjectAndTheFirstStays) {
  StoreLevels({"heart"});
  MapManager& first = MakeMap();
  first.TotalCurrency = 90;
  // A child of the first map, to show that removing the copy leaves the first map's objects alone.
  platform::GameObject& block = world.CreateObject("Block", &first.transform());

  // The record now differs from what the first map read, so a copy that passed its own list on to
  // the first would be noticed at the end.
  StoreLevels({"heart", "cat"});
  MapManager& second = MakeMap("Map (copy)");
  // A Ref turns false once its object is destroyed, whereas the plain reference "second" must not
  // be used after the step.
  platform::Ref<platform::GameObject> secondObject = &second.gameObject();
  // Checked before the step as well: the copy does not take over the instance even while it still
  // exists.
  EXPECT_EQ(MapManager::instance.get(), &first);
  driver.Step();

  EXPECT_FALSE(secondObject) << "the copy's object is destroyed";
  EXPECT_EQ(MapManager::instance.get(), &first);
  EXPECT_EQ(first.TotalCurrency, 90);
  EXPECT_EQ(first.CompletedPixelArtIds, (std::vector<std::string>{"heart"}));
  EXPECT_TRUE(block.IsAlive());
}

TEST_F(MapManagerTest, SurvivesSceneLoadsWithEverythingUnderIt) {
  world.scenes().Register("InGameScene", [](platform::World& w) { w.CreateObject("Level"); });
  MapManager& map = MakeMap();
  platform::Ref<platform::GameObject> block = &world.CreateObject("Block", &map.transform());
  // The counterpart to the block: it hangs under nothing that persists, so its disappearance
  // proves that the load really cleared the old scene.
  platform::Ref<platform::GameObject> sceneObject = &world.CreateObject("Scene object");

  ASSERT_TRUE(world.scenes().Load("InGameScene"));
  driver.Step();
  EXPECT_TRUE(block);
  EXPECT_FALSE(sceneObject);
  EXPECT_EQ(MapManager::instance.get(), &map);
}

}  // namespace
