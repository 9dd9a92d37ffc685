// Progress that is never lost: the level's painted cells and the save record are written in one
// step with the coins still owed for those cells, the finished picture is stored whole with
// the completed list, the host's "save now" keeps what was played, and a relaunch counts no
// coin twice.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/backpack.h"
#include "player/coin.h"
#include "player/player_controller.h"
#include "support/file_size_limit.h"
#include "support/level_fixture.h"

namespace {

constexpr const char* kDurableArt = "durable";

// What the store holds for the durable picture, as a relaunch reads it.
struct DurableStored {
  int money = -1;
  std::vector<std::string> completed;
  std::vector<int> cells;
};

DurableStored ReadDurableStore() {
  // A periodic save still being written (off the frame thread) lands first.
  if (GameManager::instance) GameManager::instance->FlushSaves();
  DurableStored out;
  platform::KeyValueStore& store = platform::Store();
  if (store.HasKey(GameManager::kSaveKey)) {
    const auto save = platform::FromJson<GameManager::Save>(store.GetString(GameManager::kSaveKey));
    out.money = save.Money;
    out.completed = save.Levels;
  }
  const std::string key = PixelArt::SaveKey(kDurableArt);
  if (store.HasKey(key))
    out.cells = platform::FromJson<PixelArt::ArtSave>(store.GetString(key)).CompletedTiles;
  return out;
}

// A level of one row of red cells, played by the player with papers in the backpack. The
// store's game keys can be carried over into a fresh world: a relaunch on the same store.
class ProgressDurabilityTest : public ::testing::Test {
 protected:
  using StoreCopy = std::map<std::string, std::string>;

  ProgressDurabilityTest() { Launch({}); }

  // A fresh world on a store holding `kept` (empty: a new player), the picture started.
  void Launch(const StoreCopy& kept) {
    game.reset();
    game = std::make_unique<LevelFixture>([&] {
      for (const auto& [key, text] : kept) platform::Store().SetString(key, text);
    });
    ASSERT_TRUE(
        ArtDatabase::instance->AddPicture(kDurableArt, "Durable", LevelFixture::RowPicture(kRow)));
    art = &game->Start(kDurableArt);
    GameManager::instance->CanMove = true;
    // Well behind the cells (toward -z), so the coins wait on the floor until movement stops.
    const glm::vec3 cell = art->TileAt(0, 0)->position();
    PlayerController::instance->transform().SetPosition(cell + glm::vec3(0.0f, 0.0f, -20.0f));
  }
  StoreCopy CopyStore() const {
    StoreCopy out;
    for (const std::string& key :
         {std::string(GameManager::kSaveKey), PixelArt::SaveKey(kDurableArt)})
      if (platform::Store().HasKey(key)) out[key] = platform::Store().GetString(key);
    return out;
  }

  // The player lays carried paper on cell `column`: its coins drop when the paper lands.
  void PaintWithPlayer(int column) {
    PlayerController& player = *PlayerController::instance;
    game->Carry(*player.Backpack, art->ColorClasses[0].get(), 1);
    ASSERT_TRUE(player.PaintCell(*art, *art->TileAt(column, 0)));
  }
  static MapManager& map() { return *MapManager::instance; }
  // The coins lie on the floor until movement stops; then they fly in and bank.
  bool BankEveryCoin() {
    GameManager::instance->CanMove = false;
    return game->driver.RunUntil([] { return map().UnbankedCoins == 0; }, 3.0f);
  }

  static constexpr const char* kRow = "AAAA";
  std::unique_ptr<LevelFixture> game;
  PixelArt* art = nullptr;
};

// Killed right after the periodic save, with the coins still lying on the floor: the stored
// money already holds them, and banking them later does not count them again.
TEST_F(ProgressDurabilityTest, ThePeriodicSaveStoresCellsWithTheirCoinsNotYetBanked) {
  PaintWithPlayer(0);
  PaintWithPlayer(1);
  game->driver.RunFor(3.5f);  // the periodic save; the player has not moved past the coins
  ASSERT_EQ(map().TotalCurrency, 0) << "no coin banked yet";
  DurableStored stored = ReadDurableStore();
  EXPECT_EQ(stored.cells.size(), 2u);
  EXPECT_EQ(stored.money, 2) << "each stored cell has its coin in the stored money";

  ASSERT_TRUE(BankEveryCoin());
  EXPECT_EQ(map().TotalCurrency, 2);
  ASSERT_TRUE(GameManager::SaveNow());
  EXPECT_EQ(ReadDurableStore().money, 2) << "a banked coin is not counted a second time";
}

// Saved while the papers fly and coins lie around, then relaunched: the money is the stored
// money, the cells are back, and painting on goes on from there without counting twice.
TEST_F(ProgressDurabilityTest, ARelaunchCountsNoCoinTwice) {
  PaintWithPlayer(0);
  PaintWithPlayer(1);
  ASSERT_TRUE(GameManager::SaveNow());  // the papers are still in flight
  EXPECT_EQ(ReadDurableStore().money, 2);

  Launch(CopyStore());  // the process ended there: its coins are gone
  game->driver.Step();
  EXPECT_EQ(map().TotalCurrency, 2);
  EXPECT_EQ(map().UnbankedCoins, 0);
  EXPECT_EQ(art->WrappedTiles, (std::vector<int>{0, 1}));

  PaintWithPlayer(2);
  ASSERT_TRUE(BankEveryCoin());
  EXPECT_EQ(map().TotalCurrency, 3);
  ASSERT_TRUE(GameManager::SaveNow());
  const DurableStored stored = ReadDurableStore();
  EXPECT_EQ(stored.money, 3);
  EXPECT_EQ(stored.cells, (std::vector<int>{0, 1, 2}));
}

// The last cell: the end of the level stores the completed list together with every cell and
// its coin at once, not three seconds later.
TEST_F(ProgressDurabilityTest, CompletingAPictureStoresItWholeWithTheCompletedList) {
  for (int column = 0; column < 4; ++column) PaintWithPlayer(column);
  ASSERT_TRUE(game->driver.RunUntil(
      [] { return !MapManager::instance->CompletedPixelArtIds.empty(); }, 1.0f));
  const DurableStored stored = ReadDurableStore();
  EXPECT_EQ(stored.completed, (std::vector<std::string>{kDurableArt}));
  EXPECT_EQ(stored.cells, (std::vector<int>{0, 1, 2, 3}))
      << "listed as completed with cells missing";
  EXPECT_EQ(stored.money, 4);
}

// The periodic save is written off the frame thread. One still being written when the level
// goes (the game is closed) is written first; a save made after it is not overwritten by it.
TEST_F(ProgressDurabilityTest, AQueuedSaveIsKeptAndNeverLandsOverALaterOne) {
  PaintWithPlayer(0);
  GameManager::instance->QueueSave(*art);
  PaintWithPlayer(1);
  ASSERT_TRUE(GameManager::SaveNow());
  DurableStored stored = ReadDurableStore();
  EXPECT_EQ(stored.cells, (std::vector<int>{0, 1})) << "the older queued save landed last";
  EXPECT_EQ(stored.money, 2);

  PaintWithPlayer(2);
  GameManager::instance->QueueSave(*art);
  game.reset();  // no flush: the level scene ends
  stored = ReadDurableStore();
  EXPECT_EQ(stored.cells, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(stored.money, 3);
}

// A queued save the disk refuses is logged and counted, kept by the store, and written with the
// next save.
TEST_F(ProgressDurabilityTest, AQueuedSaveTheDiskRefusesIsReportedAndWrittenLater) {
  PaintWithPlayer(0);
  GameManager& manager = *GameManager::instance;
  {
    FileSizeLimit full(1);
    platform::LogCapture capture;
    manager.QueueSave(*art);
    EXPECT_FALSE(manager.FlushSaves());
    EXPECT_EQ(manager.FailedQueuedSaves(), 1);
    EXPECT_TRUE(capture.Contains(platform::LogLevel::Error, "Key-value store"));
    EXPECT_TRUE(platform::Store().HasUnsavedWrites()) << "kept for the next write";
  }
  EXPECT_TRUE(manager.FlushSaves()) << "said once";
  ASSERT_TRUE(GameManager::SaveNow());
  EXPECT_FALSE(platform::Store().HasUnsavedWrites());
  EXPECT_EQ(ReadDurableStore().cells, (std::vector<int>{0}));
}

// The host's "save now" (window closed, app in the background, focus lost) keeps a cell painted
// a moment ago; without a level scene there is nothing to save.
TEST_F(ProgressDurabilityTest, SaveNowKeepsWhatWasJustPainted) {
  PaintWithPlayer(3);
  EXPECT_TRUE(ReadDurableStore().cells.empty()) << "the periodic save has not run yet";
  ASSERT_TRUE(GameManager::SaveNow());
  const DurableStored stored = ReadDurableStore();
  EXPECT_EQ(stored.cells, (std::vector<int>{3}));
  EXPECT_EQ(stored.money, 1);

  game->world.Destroy(GameManager::instance->gameObject());
  game->driver.Step();
  EXPECT_FALSE(GameManager::SaveNow());
}

// Leaving the level for the map keeps what was painted: the next level started there replaces
// this one.
TEST_F(ProgressDurabilityTest, ReturningToTheMapKeepsWhatWasPainted) {
  PaintWithPlayer(1);
  ASSERT_TRUE(UIManager::instance);
  UIManager::instance->ReturnToMap();
  const DurableStored stored = ReadDurableStore();
  EXPECT_EQ(stored.cells, (std::vector<int>{1}));
  EXPECT_EQ(stored.money, 1);
}

// Coins that can no longer fly in (the player gone while papers fly, a dropped coin switched
// off) are banked all the same: the money shown catches up with the money stored.
TEST_F(ProgressDurabilityTest, CoinsCutOffFromTheirFlightAreBankedOnce) {
  PaintWithPlayer(0);
  PaintWithPlayer(1);
  game->driver.RunUntil([&] { return !game->world.FindObjectsOfType<Coin>().empty(); }, 1.0f);
  std::vector<Coin*> lying = game->world.FindObjectsOfType<Coin>();
  ASSERT_FALSE(lying.empty());
  Coin* first = lying.front();
  first->gameObject().SetActive(false);
  EXPECT_EQ(map().TotalCurrency, 1) << "the switched-off coin is banked";
  first->gameObject().SetActive(true);
  first->gameObject().SetActive(false);
  EXPECT_EQ(map().TotalCurrency, 1) << "and only once";

  PaintWithPlayer(2);  // in flight when the player goes
  game->world.Destroy(PlayerController::instance->gameObject());
  game->driver.Step();
  EXPECT_EQ(map().TotalCurrency, 2) << "the flight cut short is banked";
  EXPECT_EQ(map().UnbankedCoins, 1) << "the coin still lying there";
  // The rest of the level goes: the lying coin with it.
  for (Coin* coin : game->world.FindObjectsOfType<Coin>()) game->world.Destroy(coin->gameObject());
  game->driver.Step();
  EXPECT_EQ(map().TotalCurrency, 3);
  EXPECT_EQ(map().UnbankedCoins, 0);
}

// ---- the map's ledger of owed coins ---------------------------------------------------------

TEST(OwedCoinLedger, StoredMoneyIsTheBankedAndTheOwedSaturated) {
  MapManager ledger;
  ledger.TotalCurrency = 10;
  ledger.OweCoins(3);
  EXPECT_EQ(ledger.StoredMoney(), 13);
  ledger.BankCoins(2);
  EXPECT_EQ(ledger.TotalCurrency, 12);
  EXPECT_EQ(ledger.UnbankedCoins, 1);
  EXPECT_EQ(ledger.StoredMoney(), 13) << "banking moves money, it does not make it";

  // Loading the record while a coin is still owed: it is not counted a second time.
  ledger.SetStoredMoney(13);
  EXPECT_EQ(ledger.TotalCurrency, 12);
  ledger.BankCoins(1);
  EXPECT_EQ(ledger.TotalCurrency, 13);
  // An older record than the coins owed: the record is the money.
  ledger.OweCoins(5);
  ledger.SetStoredMoney(2);
  EXPECT_EQ(ledger.TotalCurrency, 2);
  EXPECT_EQ(ledger.UnbankedCoins, 0);

  ledger.TotalCurrency = INT_MAX - 1;
  ledger.OweCoins(INT_MAX);
  EXPECT_EQ(ledger.StoredMoney(), INT_MAX);
  ledger.BankCoins(INT_MAX);
  EXPECT_EQ(ledger.TotalCurrency, INT_MAX);
}

}  // namespace
