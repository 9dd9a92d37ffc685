// The upgrade shop as the level builds it: its station on the floor opens the panel after the
// countdown, the panel's buttons buy (money, coins flying, the effect at once) and start videos,
// its close button fades it out and gives the moves back; the rows' effect lines.
#include "app/shop_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_manager.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "publisher/scripted_ad_client.h"
#include "stations/trigger_stations.h"
#include "stations/upgrade_shop.h"
#include "support/level_fixture.h"

namespace {

// The rows show that stack sizes are cut to whole sheets, not rounded: 12.7 reads as 12, where
// rounding would give 13, and 16.2 reads as 16. Speed keeps its fraction, so 6.5 stays 6.5. At the
// maximum the arrow and the next value are left out.
TEST(UpgradeEffectTest, SaysWhatTheNextLevelDoes) {
  struct Case {
    const char* upgrade;
    float value, next;
    bool atMax;
    const char* says;
  };
  const Case cases[] = {
      {"Speed", 6.0f, 6.5f, false, "speed 6 \u2192 6.5"},
      {"Speed", 11.0f, 11.0f, true, "speed 11"},
      {"Stack Size", 12.7f, 16.2f, false, "stack 12 \u2192 16"},  // whole sheets
      {"Zoom Out", 0.0f, 1.0f, false, "see it whole"},
      {"Zoom Out", 1.0f, 1.0f, true, "unlocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(app::UpgradeEffect(c.upgrade, c.value, c.next, c.atMax), c.says);
  }
}

class ShopOnTheFloor : public ::testing::Test {
 protected:
  // client is declared before game, so the scripted ads are in place before the level fixture
  // loads its scenes.
  ShopOnTheFloor() : client(ScriptedAdClient::InstallNew()) { client.rewardedAvailable = true; }
  ~ShopOnTheFloor() override { KestavAdvertisementManager::Install(nullptr); }

  // Finds the shop by way of the station's TargetUI, as the game does. A failed ASSERT here keeps
  // the test body from running, so tests may use station and shop without checking them for null.
  void SetUp() override {
    game.Start("heart");
    Step(2);
    // Set by hand, so that a false seen later is the shop's doing.
    GameManager::instance->CanMove = true;
    station = GameManager::instance->UpgradeStation->GetComponent<OpenUIPlace>();
    ASSERT_NE(station, nullptr);
    shop = dynamic_cast<UpgradeContainer*>(station->TargetUI.get());
    ASSERT_NE(shop, nullptr) << "the station opens the shop";
    ASSERT_EQ(shop->UpgradesInside.size(), 3u);
  }

  Upgrade& Row(const std::string& name) {
    for (const auto& row : shop->UpgradesInside)
      if (row->UpgradeName == name) return *row;
    // A reference must be returned even on a miss, so the test is marked as failed and the first
    // row stands in. That needs a list that is not empty, which SetUp has checked.
    ADD_FAILURE() << "no row " << name;
    return *shop->UpgradesInside.front();
  }
  void StandInStation() {
    PlayerController::instance->transform().SetPosition(
        GameManager::instance->UpgradeStation->transform().position());
  }
  void Step(int frames = 1) { game.driver.Step(frames); }
  static int& Money() { return MapManager::instance->TotalCurrency; }
  // Coins of a purchase still in the air.
  int FlyingCoins() const {
    // Coins are recognised by the name of their object, which must match the one the shop gives
    // them.
    int flying = 0;
    for (auto* image : shop->UI->GetComponentsInChildren<platform::UIImage>())
      flying += image->gameObject().name() == "FlyingCoin" ? 1 : 0;
    return flying;
  }

  ScriptedAdClient& client;
  LevelFixture game;
  OpenUIPlace* station = nullptr;
  UpgradeContainer* shop = nullptr;
};

TEST_F(ShopOnTheFloor, TheStationOpensTheShopWhichBuysWithMoneyAndVideosThenCloses) {
  GameManager& gm = *GameManager::instance;
  // Exactly the price of one level, so the purchase below must leave 0.
  Money() = gm.FindUpgrade("Speed")->Cost();
  Step(2);  // the menu's news of this frame reach the station's marker in the next
  EXPECT_TRUE(station->New->activeSelf()) << "something can be bought: the marker shows";

  StandInStation();
  // The countdown ends between 30 and 70 frames: the first wait stops short of it, the second goes
  // past it.
  Step(30);
  EXPECT_FALSE(shop->IsOpen()) << "not before the countdown";
  EXPECT_GT(station->CountdownFiller->fillAmount, 0.3f);
  Step(40);
  ASSERT_TRUE(shop->IsOpen());
  EXPECT_FALSE(gm.CanMove) << "the shop holds the character";

  Upgrade& speed = Row("Speed");
  EXPECT_EQ(speed.UpgradeNameText->text, "Speed");
  EXPECT_TRUE(speed.MoneyButton->gameObject().activeSelf());
  EXPECT_FALSE(Row("Zoom Out").MoneyButton->gameObject().activeSelf())
      << "the zoom is sold for a video";
  EXPECT_TRUE(Row("Zoom Out").RewardedButton->gameObject().activeSelf());

  // The panel's own buttons, as a finger presses them.
  const float before = PlayerController::instance->speed;
  // Pressing the button runs whatever the panel has wired to it. Money, level and speed are
  // checked before another frame runs, so the purchase must take effect within the press.
  ASSERT_TRUE(speed.MoneyButton->Press());
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(gm.FindUpgrade("Speed")->UpgradeLevel, 1);
  EXPECT_GT(PlayerController::instance->speed, before) << "faster at once";
  EXPECT_GT(FlyingCoins(), 0) << "coins fly out of the money counter";
  Step(60);
  EXPECT_EQ(FlyingCoins(), 0) << "and land";
  // Zoom Out can still be had for a video at this point, so the marker answers only to what money
  // can buy.
  EXPECT_FALSE(station->New->activeSelf()) << "nothing more can be bought";

  ASSERT_FALSE(UIManager::instance->Bigview->activeSelf());
  ASSERT_TRUE(Row("Zoom Out").RewardedButton->Press());
  // The scripted client leaves the end of the video to the test: first the outcome, then the
  // closing. SimulatedAdClient reports these two the other way round.
  client.Complete(KestavRewardedAdResult::Finished);
  client.OnKestavAdsRewardedVideoClosedEvent.Raise();
  EXPECT_EQ(gm.FindUpgrade("Zoom Out")->UpgradeLevel, 1);
  EXPECT_TRUE(UIManager::instance->Bigview->activeSelf()) << "the zoom-out button appears";
  // The level and the zoom-out button change at once, but the row's Max mark is only checked after
  // a frame.
  Step();
  EXPECT_TRUE(Row("Zoom Out").Max->activeSelf());

  platform::UIButton* close = nullptr;
  for (auto* button : shop->UI->GetComponentsInChildren<platform::UIButton>())
    if (button->gameObject().name() == "CloseShop") close = button;
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->Press());
  EXPECT_TRUE(shop->IsOpen()) << "it fades out first";
  Step(30);
  EXPECT_FALSE(shop->IsOpen());
  EXPECT_TRUE(gm.CanMove);
  // The character has not moved since the shop opened. 120 frames are well over the 70 that were
  // enough to open it the first time.
  Step(120);
  EXPECT_FALSE(shop->IsOpen()) << "staying in the station does not open it again";
}

}  // namespace
