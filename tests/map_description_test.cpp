// The map's description: the shipped built-in map, remote descriptions checked whole (a broken
// one logged and replaced by the built-in map), and the map's choice of source.
#include "map/map_description.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/art_database.h"
#include "map/map_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"

namespace {

constexpr const char* kStartArt = "heart";

class MapDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database = &world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
    ASSERT_GT(database->LoadCatalogue(platform::AssetsFolder() + "/pictures/pictures.json"), 0);
    ASSERT_EQ(database->PixelArtImages.front()->ArtId, kStartArt);
  }
  void TearDown() override { RemoteConfig::GetInstance().ClearForTesting(); }

  MapManager::CanvasCluster BuiltIn() {
    std::string why;
    std::optional<MapManager::CanvasCluster> cluster = LoadBuiltInMap(*database, kStartArt, why);
    EXPECT_TRUE(cluster) << why;
    return cluster.value_or(MapManager::CanvasCluster{});
  }

  platform::World world;
  ArtDatabase* database = nullptr;
};

// A block written as the codec reads it; position and links optional.
std::string DescBlock(const std::string& id, const std::string& links = "",
                      const std::string& position = R"({"x":0,"y":0,"z":0})") {
  return R"({"localPosition":)" + position + R"(,"Level":{"PixelArtSerilizedId":")" + id +
         R"("},"SerializedConnectedId":[)" + links + "]}";
}

std::string DescCanvas(const std::string& blocks,
                       const std::string& position = R"({"x":0,"y":0,"z":0})") {
  return R"({"CanvasId":"c","CanvasPosition":)" + position + R"(,"PixelArtBlocks":[)" + blocks +
         "]}";
}

std::string DescMap(const std::string& canvases) {
  return R"({"PixelCanvasList":[)" + canvases + "]}";
}

// The largest side of a picture, the room its block takes on the map.
float SideOf(const ArtDatabase& database, const std::string& id) {
  const platform::Image& image = database.GetPixelArtObject(id)->Image;
  return static_cast<float>(std::max(image.Width(), image.Height()));
}

TEST_F(MapDescriptionTest, TheShippedMapIsTheCodecsJsonAndHoldsEveryPictureOnABranchingPath) {
  const MapManager::CanvasCluster cluster = BuiltIn();
  // The very form of a "RemoteCanvas" text: the codec's members, nothing more or less.
  const std::string text = *platform::files::ReadAllText(BuiltInMapPath());
  EXPECT_EQ(platform::ParseJson(text), platform::ToJsonValue(cluster));

  const auto& canvases = cluster.PixelCanvasList;
  ASSERT_GE(canvases.size(), 3u);
  ASSERT_FALSE(canvases[0].PixelArtBlocks.empty());
  EXPECT_EQ(canvases[0].PixelArtBlocks[0].Level.PixelArtSerilizedId, kStartArt);

  // Every picture has one block, but for the copy that opens each later canvas: the last
  // picture of the canvas before it, which opens that canvas once completed.
  std::map<std::string, int> blocksOf;
  for (size_t c = 0; c < canvases.size(); ++c) {
    const auto& blocks = canvases[c].PixelArtBlocks;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const bool gate = c > 0 && b == 0;
      if (gate) {
        EXPECT_EQ(blocks[0].Level.PixelArtSerilizedId,
                  canvases[c - 1].PixelArtBlocks.back().Level.PixelArtSerilizedId);
      } else {
        ++blocksOf[blocks[b].Level.PixelArtSerilizedId];
      }
      // Each finished picture opens one or two others; a canvas's last opens the next canvas.
      const size_t opens = blocks[b].SerializedConnectedId.size();
      if (b + 1 < blocks.size()) {
        EXPECT_TRUE(opens == 1 || opens == 2) << blocks[b].Level.PixelArtSerilizedId;
      }
    }
  }
  ASSERT_EQ(blocksOf.size(), database->PixelArtImages.size());
  for (const auto& picture : database->PixelArtImages) EXPECT_EQ(blocksOf[picture->ArtId], 1);

  // Playing whatever is open, as the map opens blocks (links both ways, one canvas each,
  // completion by picture), finishes every picture.
  std::set<std::string> completed;
  for (std::set<std::string> open = {kStartArt}; !open.empty();) {
    completed.insert(open.begin(), open.end());
    open.clear();
    for (const auto& canvas : canvases)
      for (const auto& block : canvas.PixelArtBlocks)
        for (const auto& other : canvas.PixelArtBlocks) {
          const auto& links = block.SerializedConnectedId;
          const auto& back = other.SerializedConnectedId;
          const std::string& id = block.Level.PixelArtSerilizedId;
          const std::string& otherId = other.Level.PixelArtSerilizedId;
          const bool linked = std::count(links.begin(), links.end(), otherId) ||
                              std::count(back.begin(), back.end(), id);
          if (linked && completed.count(otherId) && !completed.count(id)) open.insert(id);
        }
  }
  EXPECT_EQ(completed.size(), database->PixelArtImages.size());

  // Small pictures early, large ones late.
  float previousLargest = 0.0f;
  for (const auto& canvas : canvases) {
    float largest = 0.0f;
    for (const auto& block : canvas.PixelArtBlocks)
      largest = std::max(largest, SideOf(*database, block.Level.PixelArtSerilizedId));
    EXPECT_GE(largest, previousLargest) << canvas.CanvasId;
    previousLargest = largest;
  }
}

// A block shows its picture at one world unit per pixel inside a border 4 larger; neither
// blocks of one canvas nor canvases (with their borders' 12.5 margin) overlap. The map goes up
// the screen, along -z.
TEST_F(MapDescriptionTest, TheShippedMapLeavesRoomBetweenBlocksAndBetweenCanvases) {
  const MapManager::CanvasCluster cluster = BuiltIn();
  float previousTop = 1e9f;  // the far edge (smallest z) of the canvas before
  for (const auto& canvas : cluster.PixelCanvasList) {
    const auto& blocks = canvas.PixelArtBlocks;
    float bottom = 1e9f, top = -1e9f;
    for (size_t a = 0; a < blocks.size(); ++a) {
      const float sideA = SideOf(*database, blocks[a].Level.PixelArtSerilizedId) + 4;
      bottom = std::min(bottom, blocks[a].localPosition.z - sideA / 2);
      top = std::max(top, blocks[a].localPosition.z + sideA / 2);
      for (size_t b = a + 1; b < blocks.size(); ++b) {
        const float sideB = SideOf(*database, blocks[b].Level.PixelArtSerilizedId) + 4;
        const glm::vec3 apart = glm::abs(blocks[a].localPosition - blocks[b].localPosition);
        EXPECT_TRUE(apart.x >= (sideA + sideB) / 2 || apart.z >= (sideA + sideB) / 2)
            << blocks[a].Level.PixelArtSerilizedId << " and "
            << blocks[b].Level.PixelArtSerilizedId;
      }
    }
    EXPECT_LE(canvas.CanvasPosition.z + top + 12.5f, previousTop) << canvas.CanvasId;
    previousTop = canvas.CanvasPosition.z + bottom - 12.5f;
  }
}

TEST_F(MapDescriptionTest, ABrokenRemoteDescriptionIsLoggedAndTheBuiltInMapIsUsed) {
  const std::string heart = DescBlock("heart", R"("sun")");
  const std::string sun = DescBlock("sun");
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"not JSON", R"({"PixelCanvasList":[)", "cannot be read"},
      {"too deep", std::string(200, '[') + std::string(200, ']'), "cannot be read"},
      {"not an object", "[1,2]", "cannot be read"},
      {"an id of the wrong type", DescMap(DescCanvas(R"({"Level":{"PixelArtSerilizedId":7}})")),
       "cannot be read"},
      {"no canvas list", "{}", "no canvas"},
      {"no canvas", DescMap(""), "no canvas"},
      {"an empty canvas", DescMap(DescCanvas(heart + "," + sun) + "," + DescCanvas("")),
       "canvas 1 holds no block"},
      {"no start picture", DescMap(DescCanvas(sun)), "no block of the first picture 'heart'"},
      {"the start picture on canvas 1 only",
       DescMap(DescCanvas(sun) + "," + DescCanvas(DescBlock("heart"))), "first picture"},
      {"an unknown picture", DescMap(DescCanvas(heart + "," + DescBlock("unicorn"))),
       "block 'unicorn' names a picture the game does not have"},
      {"an id that leads upward", DescMap(DescCanvas(heart + "," + DescBlock("../heart"))),
       "names a picture the game does not have"},
      {"a picture twice on a canvas", DescMap(DescCanvas(heart + "," + sun + "," + sun)),
       "block 'sun' stands on its canvas twice"},
      {"a block at NaN",
       DescMap(DescCanvas(heart + "," + DescBlock("sun", "", R"({"x":null,"y":0,"z":0})"))),
       "block 'sun' has a position that is not finite"},
      {"a canvas at infinity", DescMap(DescCanvas(heart, R"({"x":0,"y":0,"z":1e39})")),
       "canvas 0 has a position that is not finite"},
      {"a link to no block", DescMap(DescCanvas(DescBlock("heart", R"("apple")"))),
       "links to 'apple', which is no block of its canvas"},
      {"a link to another canvas",
       DescMap(DescCanvas(DescBlock("heart", R"("apple")")) + "," + DescCanvas(DescBlock("apple"))),
       "links to 'apple'"},
  };
  const std::string builtIn = platform::ToJson(BuiltIn());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(ReadMapDescription(c.text, *database, kStartArt, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    platform::LogCapture log;
    const std::optional<MapManager::CanvasCluster> chosen =
        ChooseMapDescription(c.text, *database, kStartArt);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(platform::ToJson(*chosen), builtIn);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, platform::LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text.rfind("Wront Remote Cluster Data: ", 0), 0u);
    EXPECT_NE(log.Lines()[0].text.find(c.why), std::string::npos);
  }
}

TEST_F(MapDescriptionTest, ASoundRemoteDescriptionReplacesTheBuiltInMap) {
  // Two canvases joined by a picture standing on both, the second one at a fractional place.
  const std::string remote =
      DescMap(DescCanvas(DescBlock("heart", R"("sun")") + "," + DescBlock("sun")) + "," +
              DescCanvas(DescBlock("sun", R"("apple")") + "," +
                             DescBlock("apple", R"("sun")", R"({"x":-2.5,"y":0,"z":30})"),
                         R"({"x":0,"y":0,"z":120.5})"));
  platform::LogCapture log;
  const std::optional<MapManager::CanvasCluster> chosen =
      ChooseMapDescription(remote, *database, kStartArt);
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(platform::ToJson(*chosen),
            platform::ToJson(platform::FromJson<MapManager::CanvasCluster>(remote)));
  ASSERT_EQ(chosen->PixelCanvasList.size(), 2u);
  EXPECT_EQ(chosen->PixelCanvasList[1].CanvasPosition.z, 120.5f);
  EXPECT_EQ(chosen->PixelCanvasList[1].PixelArtBlocks[1].localPosition.x, -2.5f);
}

// The built-in text is a valid remote value as it stands, and no remote text at all takes the
// built-in map without a word.
TEST_F(MapDescriptionTest, TheBuiltInTextPassesAsARemoteOneAndNoRemoteTextIsSilent) {
  const std::string builtIn = platform::ToJson(BuiltIn());
  const std::string text = *platform::files::ReadAllText(BuiltInMapPath());
  for (const std::string& remote : {text, std::string()}) {
    SCOPED_TRACE(remote.empty() ? "no remote text" : "the built-in text");
    platform::LogCapture log;
    const std::optional<MapManager::CanvasCluster> chosen =
        ChooseMapDescription(remote, *database, kStartArt);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(platform::ToJson(*chosen), builtIn);
    EXPECT_TRUE(log.Lines().empty());
  }
}

// A built-in map that is missing or broken is an error of its own, whatever the remote text;
// a sound remote description still stands without it.
TEST_F(MapDescriptionTest, ABuiltInMapThatCannotBeUsedIsAnErrorOfItsOwn) {
  struct AssetsFolderOfTheTest {
    const std::string shipped = platform::AssetsFolder();
    ~AssetsFolderOfTheTest() { platform::SetAssetsFolder(shipped); }
  } restore;
  const std::string assets = platform::DataFolder() + "/assets";
  platform::files::CreateFolder(assets);
  platform::SetAssetsFolder(assets);
  const struct {
    const char* what;
    const char* file;  // null: no map.json
    const char* why;
  } cases[] = {
      {"missing", nullptr, "map.json cannot be read"},
      {"not JSON", "{", "map.json: the text cannot be read"},
      {"an unknown picture",
       R"({"PixelCanvasList":[{"PixelArtBlocks":[{"Level":)"
       R"({"PixelArtSerilizedId":"unicorn"}}]}]})",
       "map.json: canvas 0 block 'unicorn' names a picture the game does not have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(BuiltInMapPath().c_str());
    if (c.file) platform::files::WriteAllText(BuiltInMapPath(), c.file);
    for (const std::string remote : {"", "{"}) {
      platform::LogCapture log;
      EXPECT_FALSE(ChooseMapDescription(remote, *database, kStartArt));
      EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "The built-in map cannot be used: "));
      EXPECT_TRUE(log.Contains(platform::LogLevel::Error, c.why));
    }
    EXPECT_TRUE(
        ChooseMapDescription(DescMap(DescCanvas(DescBlock("heart"))), *database, kStartArt));
  }
}

// The map reads "RemoteCanvas" and checks it against the game's pictures and its first one.
TEST_F(MapDescriptionTest, TheMapChoosesFromTheRemoteSettingWithItsStartPicture) {
  platform::GameObject& object = world.CreateObject("MapManager", nullptr, false);
  MapManager& map = object.AddComponent<MapManager>();
  map.StartLevel = database->GetPixelArtObject(kStartArt);
  const std::string remote = DescMap(DescCanvas(DescBlock("heart")));
  RemoteConfig::GetInstance().SetForTesting("RemoteCanvas", remote);
  std::optional<MapManager::CanvasCluster> chosen = map.ChooseDescription();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->PixelCanvasList.size(), 1u);

  // The same text with another first picture lacks it on canvas 0.
  map.StartLevel = database->GetPixelArtObject("sun");
  platform::LogCapture log;
  chosen = map.ChooseDescription();
  ASSERT_TRUE(chosen);
  EXPECT_GE(chosen->PixelCanvasList.size(), 1u);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Wront Remote Cluster Data"));
}

}  // namespace
