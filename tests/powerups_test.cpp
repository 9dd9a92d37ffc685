// Powerups on a level with three pictures completed and the scripted ad client: offers of the
// least-offered kind and their timeout, popups only when useful, free uses without a video, the
// six effects' results, the usage record across a restart and when it cannot be read, and the
// runs that must not overlap, outlive their offer or their badge.
#include "powerups/powerup_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "powerups/powerup.h"
#include "powerups/powerup_button.h"
#include "publisher/remote_config.h"
#include "publisher/scripted_ad_client.h"
#include "support/level_fixture.h"

namespace {

// The scripted ad client goes in before the level's ads service binds to a client.
struct ScriptedAds {
  // Making this object is what installs the client, because the reference is bound to what
  // InstallNew returns. A rewarded video counts as available from then on, so a button without a
  // free use can open one.
  ScriptedAds() : client(ScriptedAdClient::InstallNew()) { client.rewardedAvailable = true; }
  // Takes the client out again, so the next test does not start with this one's recorded calls and
  // flags.
  ~ScriptedAds() { KestavAdvertisementManager::Install(nullptr); }
  ScriptedAdClient& client;
};

// Writes into the RemoteConfig singleton and needs no level object, so it can run inside the
// fixture's prepare step.
void Remote(const std::string& key, const std::string& value) {
  RemoteConfig::GetInstance().SetForTesting(key, value);
}

// No offer or popup unless a test asks for it: the routines wait for the start level, and the
// offers and popups for a long delay.
void QuietRemote() {
  // Three matches the number of ids that ThreePicturesDone sets: a test starts the offers by
  // calling it and holds them back by leaving it out.
  Remote("PowerupOfferStartLevel", "3");
  Remote("PopupLevelStartDelay", "100000");
}

// Base of the powerup tests: a started "heart" level with quiet powerups. A test switches on what
// it needs by completing pictures, starting an effect or making a button itself.
class PowerupLevel : public ::testing::Test {
 protected:
  explicit PowerupLevel(std::function<void()> prepare = QuietRemote)
      : game([&] {
          // The quiet values go in first and prepare second, so a derived fixture overrides just
          // the key it names. PopupLevel sets the popup delay to 0 this way and keeps the start
          // level of 3. With the default argument the same values are simply written twice.
          QuietRemote();
          prepare();
        }) {}

  void SetUp() override {
    // A fatal check, because the next line dereferences the instance.
    ASSERT_NE(PowerupManager::instance, nullptr);
    manager = PowerupManager::instance.get();
    ASSERT_EQ(manager->Powerups.size(), 6u);
    art = &game.Start("heart");
    // The level gets two frames to start before the player is allowed to move.
    game.driver.Step(2);
    GameManager::instance->CanMove = true;
  }

  // The result of Find is dereferenced unchecked, so the name must be one of the six kinds.
  PowerupManager::PowerupClass& Kind(const std::string& name) { return *manager->Find(name); }
  // Assigns the list instead of adding to it, so the count is three whatever was there before.
  void ThreePicturesDone() { MapManager::instance->CompletedPixelArtIds = {"a", "b", "c"}; }
  void RunFor(float seconds) { game.driver.RunFor(seconds); }
  // Counts every child of the holder, so a button made by ScreenButton is included as well as
  // those the manager offers.
  int HolderButtons() const {
    return UIManager::instance->PowerupButtonHolder->transform().childCount();
  }
  // A screen button connected to `kind`, as an offer makes it.
  PowerupButton& ScreenButton(PowerupManager::PowerupClass& kind) {
    platform::GameObject* object = game.world.templates().Instantiate(
        manager->PowerupButtonUI, &UIManager::instance->PowerupButtonHolder->transform());
    PowerupButton& button = *object->GetComponent<PowerupButton>();
    // The kind is connected before the object is made active, so whatever the button does on
    // waking already finds it. Tests read Free and WithAd straight after this returns, without a
    // frame in between.
    button.ConnectedPowerup = &kind;
    object->SetActive(true);
    return button;
  }
  Backpack& Pack() { return *PlayerController::CurrentBackpack(); }

  // The order of these members matters: ads is built before game, so the client is in place when
  // the level starts, and it is destroyed after game, so the level never outlives its client.
  ScriptedAds ads;
  LevelFixture game;
  PowerupManager* manager = nullptr;
  PixelArt* art = nullptr;
};

TEST_F(PowerupLevel, AnOfferOfTheLeastOfferedKindComesAfterTheStartLevelAndTimesOut) {
  manager->powerUpTimeout = 5;
  // With PaintBomb at 2 and FillAgain at 1, the four other kinds tie at 0, and the tie has to go
  // to the first of them in the list.
  Kind("PaintBomb").offeredAmount = 2;
  Kind("FillAgain").offeredAmount = 1;
  manager->SavePowerupUsage();  // the store is what each attempt reads
  RunFor(3.0f);
  EXPECT_EQ(HolderButtons(), 0) << "not before three pictures are done";

  ThreePicturesDone();
  RunFor(0.5f);
  ASSERT_EQ(manager->OfferedPowerups.size(), 1u);
  PowerupManager::PowerupClass& offered = *manager->OfferedPowerups.front();
  EXPECT_EQ(offered.PowerupName, "AllColorsInOne") << "the least offered, first in the list";
  EXPECT_EQ(offered.offeredAmount, 1);
  EXPECT_EQ(HolderButtons(), 1);
  // Parses the stored text itself rather than asking the manager, so a counter raised just in
  // memory would fail here. Index 2 is the place of AllColorsInOne in the saved list.
  const platform::Json stored =
      platform::Json::parse(platform::Store().GetString(PowerupManager::kUsageKey));
  EXPECT_EQ(stored["Powerups"][2]["offeredAmount"], 1) << "stored at once";

  // The offer came within the last half second and lasts 5, so it ends between 5 and 5.5 seconds
  // after the pictures were completed. This run reaches 6.5, which also shows that no new offer
  // follows within about a second.
  RunFor(6.0f);
  EXPECT_TRUE(manager->OfferedPowerups.empty()) << "withdrawn after its timeout";
  EXPECT_EQ(HolderButtons(), 0);
}

TEST_F(PowerupLevel, NoOfferNorTimeoutWhileTheLevelIsHiddenBehindTheMap) {
  manager->powerUpTimeout = 3;
  ThreePicturesDone();
  // The start level is already reached, so the hidden scene is the one thing left to hold the
  // offer back.
  GameManager::instance->GameScene->SetActive(false);
  RunFor(3.0f);
  EXPECT_TRUE(manager->OfferedPowerups.empty());
  GameManager::instance->GameScene->SetActive(true);
  RunFor(0.5f);
  ASSERT_EQ(manager->OfferedPowerups.size(), 1u);
  GameManager::instance->GameScene->SetActive(false);
  // Ten hidden seconds are more than three times the timeout, so a clock that ran on behind the
  // map would have withdrawn the offer.
  RunFor(10.0f);
  EXPECT_EQ(manager->OfferedPowerups.size(), 1u) << "its clock stands while hidden";
  GameManager::instance->GameScene->SetActive(true);
  // At most 3 visible seconds are left on the offer's clock, and 4 are enough to use them up.
  RunFor(4.0f);
  EXPECT_TRUE(manager->OfferedPowerups.empty());
}

TEST_F(PowerupLevel, AFreeUseNeedsNoVideoAndStillLowersTheCounters) {
  PowerupManager::PowerupClass& bomb = Kind("PaintBomb");
  // The free use is set before the button is made, since the button picks its Free or WithAd look
  // from it when it wakes.
  bomb.FreeUsageAmount = 1;
  bomb.offeredAmount = 1;
  bomb.popupOffered = 1;
  PowerupButton& button = ScreenButton(bomb);
  EXPECT_TRUE(button.Free->activeSelf());
  EXPECT_FALSE(button.WithAd->activeSelf());
  // Everything below is checked without stepping a frame: a free run lowers the counters and
  // starts the effect inside this call.
  button.Run();
  EXPECT_EQ(ads.client.CountOf("showRewardedVideo"), 0);
  EXPECT_EQ(bomb.FreeUsageAmount, 0);
  EXPECT_EQ(bomb.offeredAmount, 0);
  EXPECT_EQ(bomb.popupOffered, 0);
  EXPECT_TRUE(manager->IsActive(bomb));
}

TEST_F(PowerupLevel, AVideoTakesTheKindAndAStackedOneStoresAFreeUseOnce) {
  PowerupManager::PowerupClass& coins = Kind("X3Money");
  // The whole test rests on this kind storing its reward; without the flag a finished video starts
  // the run directly, as the last button test shows.
  ASSERT_TRUE(coins.AddStackOnRewarded);
  coins.FreeUsageAmount = 0;
  coins.offeredAmount = 1;
  PowerupButton& button = ScreenButton(coins);
  button.Run();
  ASSERT_EQ(ads.client.CountOf("showRewardedVideo"), 1);
  // The reward is given inside this call. It lowers offeredAmount from 1 to 0 and stores the use,
  // but the effect waits for a second press.
  ads.client.Complete(KestavRewardedAdResult::Finished);
  EXPECT_EQ(coins.FreeUsageAmount, 1) << "a free use stored, no run yet";
  EXPECT_FALSE(manager->IsActive(coins));
  EXPECT_TRUE(button.Free->activeSelf());
  EXPECT_EQ(coins.offeredAmount, 0);
  button.Run();
  EXPECT_EQ(ads.client.CountOf("showRewardedVideo"), 1) << "the free use needs no video";
  EXPECT_TRUE(manager->IsActive(coins));
  EXPECT_EQ(coins.FreeUsageAmount, 0);
  EXPECT_EQ(coins.offeredAmount, 0) << "one offer lowers the counters once";
}

// Popups from the start level on, without the start delay.
class PopupLevel : public PowerupLevel {
 protected:
  PopupLevel() : PowerupLevel([] { Remote("PopupLevelStartDelay", "0"); }) {}
};

TEST_F(PopupLevel, APopupComesOnlyWhenItsKindIsUseful) {
  // Leaves one kind able to pop up, so a popup that does appear must be this one and its absence
  // cannot be put down to another kind's turn.
  for (PowerupManager::PowerupClass& kind : manager->Powerups)
    kind.isPopup = kind.PowerupName == "InfiniteBackpack";
  ThreePicturesDone();
  RunFor(2.0f);
  EXPECT_FALSE(manager->CurrentPopup) << "the backpack is not being filled";
  // Nothing prints in this test, so the flag that a printer would raise is set by hand; it is what
  // makes the backpack kind useful.
  PlayerController::Current()->InPrinterFilling = true;
  RunFor(0.2f);
  ASSERT_TRUE(manager->CurrentPopup);
  EXPECT_EQ(manager->CurrentPopup->ConnectedPowerup->PowerupName, "InfiniteBackpack");
  EXPECT_EQ(Kind("InfiniteBackpack").popupOffered, 1);
  // Lowered before the wait, so that no second popup has a reason to appear once the first has
  // closed.
  PlayerController::Current()->InPrinterFilling = false;
  RunFor(6.0f);
  EXPECT_FALSE(manager->CurrentPopup) << "it closes itself after its countdown";
}

TEST_F(PopupLevel, AKindThatStartedWhileThePopupWaitedIsNotOfferedAgain) {
  for (PowerupManager::PowerupClass& kind : manager->Powerups)
    kind.isPopup = kind.PowerupName == "InfiniteBackpack";
  ThreePicturesDone();
  RunFor(1.0f);  // the group is formed and waits for a useful moment
  PowerupManager::PowerupClass& backpack = Kind("InfiniteBackpack");
  // Thirty seconds far outlast the half second that follows, so the run is still active when the
  // popup is judged.
  backpack.Timer = 30;
  ASSERT_NE(manager->StartEffect(backpack), nullptr);
  // The useful moment arrives after the effect has started. From here the running effect is all
  // that can keep the popup away, which is why this order matters.
  PlayerController::Current()->InPrinterFilling = true;
  RunFor(0.5f);
  EXPECT_FALSE(manager->CurrentPopup) << "its run is under way";
  EXPECT_EQ(backpack.popupOffered, 0);
}

TEST_F(PowerupLevel, EachEffectHasItsResultWhileItRunsAndItsReleaseAfter) {
  GameManager& gm = *GameManager::instance;
  PlayerController& player = *PlayerController::Current();
  // Speed and capacity are read before any effect starts, because the table's "after" checks
  // compare against them.
  const float speed = player.speed;
  const int capacity = Pack().BackpackCapacity;
  struct Timed {
    const char* kind;
    std::function<bool()> during;
    std::function<bool()> after;
  };
  // The checks capture by reference and are called later in the loop, so each reads the live value
  // at that moment and not the one from when the table was built.
  const Timed cases[] = {
      {"AllColorsInOne", [&] { return gm.AllColorsInOne; }, [&] { return !gm.AllColorsInOne; }},
      {"InfiniteBackpack", [&] { return Pack().BackpackCapacity == 500; },
       [&] { return Pack().BackpackCapacity == capacity; }},
      {"RunMaxSpeed", [&] { return player.speed == RunMaxSpeed::TopSpeed(); },
       [&] { return player.speed == speed; }},
      {"X3Money", [&] { return gm.MoneyDropPerTile == 3; },
       [&] { return gm.MoneyDropPerTile == 1; }},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(c.kind);
    PowerupManager::PowerupClass& kind = Kind(c.kind);
    // Set before StartEffect so the run lasts 1 second: two frames in it is still active, and
    // after 1.5 seconds more it is over.
    kind.Timer = 1;
    ASSERT_NE(manager->StartEffect(kind), nullptr);
    EXPECT_EQ(manager->StartEffect(kind), nullptr) << "one run of a kind at a time";
    game.driver.Step(2);
    EXPECT_TRUE(c.during());
    EXPECT_EQ(UIManager::instance->ActivePowerupHolder->transform().childCount(), 1)
        << "its badge shows";
    RunFor(1.5f);
    EXPECT_TRUE(c.after());
    EXPECT_FALSE(manager->IsActive(kind));
    // Two more frames let the badge's object leave the holder before its children are counted.
    game.driver.Step(2);
    EXPECT_EQ(UIManager::instance->ActivePowerupHolder->transform().childCount(), 0)
        << "its badge went with it";
  }
  // Keeps the RunMaxSpeed case meaningful: if the top speed equalled the starting speed, its
  // "during" check would pass without any effect.
  EXPECT_GT(RunMaxSpeed::TopSpeed(), speed);
}

TEST_F(PowerupLevel, TopSpeedIsTheLastLevelsSpeedWhateverMaxValueSays) {
  GameManager::Upgrade& upgrade = *GameManager::instance->FindUpgrade("Speed");
  upgrade.MaxValue = 0;  // as a remote text may leave it
  // Works on a copy so the live upgrade keeps its level, and the copy's listeners are cleared so
  // they play no part. Raised to MaxLevel, its LevelValue is the figure TopSpeed has to match.
  GameManager::Upgrade top = upgrade;
  top.OnUpgrade.clear();
  top.UpgradeLevel = top.MaxLevel;
  EXPECT_FLOAT_EQ(RunMaxSpeed::TopSpeed(), top.LevelValue());
  EXPECT_GT(RunMaxSpeed::TopSpeed(), 0.0f);
}

TEST_F(PowerupLevel, TheBombPaintsTheCellsAroundThePlayerWithTheirCoins) {
  const glm::vec3 at = art->tiles()[art->tiles().size() / 2].position();
  // The player is moved before the effect starts, since the blast is measured from where the
  // player stands. A cell from the middle of the list gives it cells to reach.
  PlayerController::Current()->transform().SetPosition(at);
  const int owedBefore = MapManager::instance->UnbankedCoins;
  PaintBomb* bomb = dynamic_cast<PaintBomb*>(manager->StartEffect(Kind("PaintBomb")));
  ASSERT_NE(bomb, nullptr);
  // Copied now, because the effect's object may be gone once the run below has finished.
  const float radius = bomb->PaintRadius;
  int inside = 0;
  for (const Tile& tile : art->tiles()) {
    // Distance is taken on the ground plane, leaving height out, and compared as squares. A cell
    // exactly on the radius counts as inside.
    const glm::vec2 d(tile.position().x - at.x, tile.position().z - at.z);
    inside += glm::dot(d, d) <= radius * radius ? 1 : 0;
  }
  ASSERT_GT(inside, 0);
  RunFor(4.0f);
  int painted = 0;
  // Counts over the whole picture, so cells painted beyond the radius would push the number above
  // the expected one.
  for (const Tile& tile : art->tiles()) painted += tile.Wrapped ? 1 : 0;
  EXPECT_EQ(painted, inside);
  EXPECT_FALSE(manager->IsActive(Kind("PaintBomb"))) << "done with its blast";
  // A cell's coin may still be owed or already be in the total, so the two are added; counting one
  // alone could miss coins that had moved.
  const int coins = MapManager::instance->UnbankedCoins - owedBefore +
                    (MapManager::instance->TotalCurrency);
  EXPECT_GE(coins, inside) << "a coin for each cell, owed or banked";
}

TEST_F(PowerupLevel, ABombWhoseBlastNeverComesStillEnds) {
  PaintBomb* bomb = dynamic_cast<PaintBomb*>(manager->StartEffect(Kind("PaintBomb")));
  ASSERT_NE(bomb, nullptr);
  bomb->ExplodeListener.Reset();  // nothing will tell it of its blast
  // The patience limit is what ends the run here, with two seconds of margin on top.
  RunFor(PaintBomb::kBlastPatience + 2.0f);
  EXPECT_FALSE(manager->IsActive(Kind("PaintBomb")));
}

TEST_F(PowerupLevel, TheRefillFillsEachColourToItsNeedNeverTheFirstTwice) {
  ASSERT_GE(art->ColorClasses.size(), 2u);
  PixelArt::ColorClass& first = *art->ColorClasses.front();
  // The refill needs a colour to start from and a player on the way home; both are set before
  // Condution is asked.
  Pack().LastColorClass = &first;
  art->ReturningHome = true;
  // The condition is asked of the kind's template, so no effect has to be running to learn whether
  // it would be useful.
  EXPECT_TRUE(dynamic_cast<FillAgain*>(manager->TemplateOf(Kind("FillAgain")))->Condution());
  // A Ref: the effect's object goes when it has finished.
  platform::Ref<FillAgain> refill(
      dynamic_cast<FillAgain*>(manager->StartEffect(Kind("FillAgain"))));
  ASSERT_TRUE(refill);
  // Stops as soon as the Ref turns false and gives up after 600 frames, so a refill that never
  // ends fails the next check instead of hanging the test.
  for (int i = 0; i < 600 && refill; ++i) game.driver.Step(1);
  EXPECT_FALSE(refill) << "it ends once every colour it took has what it needs";
  RunFor(0.5f);
  // Each colour at most its unpainted cells, the first colour in one run of sheets.
  for (const auto& colour : art->ColorClasses) {
    SCOPED_TRACE(colour->id);
    // A colour the refill never reached has no group at all; that null counts as 0 sheets.
    const Backpack::BackpackColor* group = Pack().FindColor(colour.get());
    const int carried = group ? static_cast<int>(group->PaperTiles.size()) : 0;
    EXPECT_LE(carried, static_cast<int>(colour->Tiles.size()) - colour->paintedCount);
  }
  const Backpack::BackpackColor* firstGroup = Pack().FindColor(&first);
  ASSERT_NE(firstGroup, nullptr);
  // The loop above sets just an upper limit; the first colour must meet its need exactly, so both
  // a short fill and a second helping fail.
  EXPECT_EQ(static_cast<int>(firstGroup->PaperTiles.size()),
            static_cast<int>(first.Tiles.size()) - first.paintedCount);
  EXPECT_FALSE(manager->IsActive(Kind("FillAgain")));
}

TEST_F(PowerupLevel, OfferConditionsAreFalseWithoutALevelOrABackpack) {
  GameManager::instance->CurrentLevel = nullptr;
  for (PowerupManager::PowerupClass& kind : manager->Powerups) {
    SCOPED_TRACE(kind.PowerupName);
    Powerup* effect = manager->TemplateOf(kind);
    // Checked before the bomb is skipped, so that all six kinds are shown to have a template.
    ASSERT_NE(effect, nullptr);
    if (kind.PowerupName == "PaintBomb") continue;  // always useful
    EXPECT_FALSE(effect->Condution());
  }
}

TEST_F(PowerupLevel, AButtonWhoseVideoPlaysOutlivesItsTimeout) {
  manager->powerUpTimeout = 2;
  ThreePicturesDone();
  RunFor(0.5f);
  ASSERT_FALSE(manager->PowerupButtons.empty());
  PowerupButton* button = manager->PowerupButtons.front().get();
  PowerupManager::PowerupClass& kind = *button->ConnectedPowerup;
  // With no free use and no stacking, Run has to open a video and the reward has to start the
  // effect at once, whatever the offered kind's own settings are.
  kind.FreeUsageAmount = 0;
  kind.AddStackOnRewarded = false;
  button->Run();
  ASSERT_TRUE(button->VideoPending());
  // Twice the timeout passes while the video is open.
  RunFor(4.0f);
  ASSERT_FALSE(manager->PowerupButtons.empty()) << "not withdrawn while its video plays";
  ads.client.Complete(KestavRewardedAdResult::Finished);
  EXPECT_TRUE(manager->IsActive(kind)) << "the watched video gets its reward";
  RunFor(1.5f);
  EXPECT_TRUE(manager->OfferedPowerups.empty());
}

// The counters across a restart: what the store holds is what the next offer attempt reads; a
// record that cannot be read changes nothing (said once), a counter below zero reads as 0.
TEST(PowerupRecord, CountersComeBackAfterARestartAndABadRecordChangesNothing) {
  // Lives outside both blocks, so the text survives the first level and can be handed to the
  // second, which starts with a new manager.
  std::string saved;
  {
    ScriptedAds ads;
    LevelFixture game(QuietRemote);
    PowerupManager& manager = *PowerupManager::instance;
    manager.Find("FillAgain")->offeredAmount = 4;
    manager.Find("FillAgain")->FreeUsageAmount = 2;
    manager.Find("X3Money")->popupOffered = 3;
    manager.SavePowerupUsage();
    saved = platform::Store().GetString(PowerupManager::kUsageKey);
  }
  {
    ScriptedAds ads;
    // The record is put in the store during the prepare step, as if an earlier session had left it
    // there.
    LevelFixture game([&] {
      QuietRemote();
      platform::Store().SetString(PowerupManager::kUsageKey, saved);
    });
    PowerupManager& manager = *PowerupManager::instance;
    // Called directly, because the quiet settings keep the offer attempts that would read the
    // record from coming.
    manager.LoadPowerupUsage();
    EXPECT_EQ(manager.Find("FillAgain")->offeredAmount, 4);
    EXPECT_EQ(manager.Find("FillAgain")->FreeUsageAmount, 2);
    EXPECT_EQ(manager.Find("X3Money")->popupOffered, 3);

    platform::Store().SetString(PowerupManager::kUsageKey, "{not json");
    // Capturing starts before the first failed load, so both attempts fall inside it and a second
    // message would be counted.
    platform::LogCapture log;
    manager.LoadPowerupUsage();
    manager.LoadPowerupUsage();
    EXPECT_EQ(manager.Find("FillAgain")->offeredAmount, 4) << "kept";
    const auto said = std::count_if(log.Lines().begin(), log.Lines().end(), [](const auto& l) {
      return l.text.find("SavePowerupUsage") != std::string::npos;
    });
    EXPECT_EQ(said, 1) << "said once, not at every attempt";

    platform::Store().SetString(
        PowerupManager::kUsageKey,
        R"({"Powerups":[{"PowerupName":"FillAgain","offeredAmount":-5,"FreeUsageAmount":-1,)"
        R"("popupOffered":-2}]})");
    manager.LoadPowerupUsage();
    // The counter was 4 before this load, so 0 shows that the record was read and -5 raised to 0;
    // a rejected record would have left 4.
    EXPECT_EQ(manager.Find("FillAgain")->offeredAmount, 0);
    EXPECT_EQ(manager.Find("FillAgain")->FreeUsageAmount, 0);
    EXPECT_EQ(manager.Find("FillAgain")->popupOffered, 0);
  }
}

}  // namespace
