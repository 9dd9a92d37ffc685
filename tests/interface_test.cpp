// The level's interface as the scene builds it: everything on screen inside the safe margin on
// short and tall phones, the money counter following the money, the whole-picture buttons, the
// settings panel and its switches, the counters row, the drawn joystick, the end-of-level
// screen's reward, decline and single exit, and the simulated client's ad card.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/look/field_framing.h"
#include "game/game_manager.h"
#include "level/color_complete.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/persistent_ui_manager.h"
#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/draw/sprite_atlas.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "player/backpack.h"
#include "player/backpack_color_ui.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "publisher/remote_config.h"
#include "publisher/scripted_ad_client.h"
#include "publisher/simulated_ad_client.h"
#include "services/kestav_ads_service.h"
#include "stations/settings.h"
#include "support/level_fixture.h"

namespace {

using platform::GameObject;

// The first object named `name` under `root` (depth first), or null.
GameObject* Descendant(GameObject& root, const std::string& name) {
  for (platform::Transform* child : root.transform().children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
    if (GameObject* found = Descendant(child->gameObject(), name)) return found;
  }
  return nullptr;
}

// The screen rectangle of an element, in render pixels from the bottom-left.
struct ScreenBox {
  glm::vec2 min, max;
};
ScreenBox BoxOf(const GameObject& object) {
  glm::vec3 corners[4];
  object.GetComponent<platform::RectTransform>()->GetWorldCorners(corners);
  return {glm::vec2(corners[0]), glm::vec2(corners[2])};
}

class InterfaceTest : public ::testing::Test {
 protected:
  InterfaceTest() {
    platform::AudioDevice::Instance().ResetForTesting();
    platform::Haptics::ResetForTesting();
    ui = UIManager::instance.get();
  }
  ~InterfaceTest() override {
    PaintComplete::onLevelFinished = nullptr;
    KestavAdvertisementManager::Install(nullptr);
    platform::AudioDevice::Instance().ResetForTesting();
    platform::Haptics::ResetForTesting();
  }

  platform::World& world() { return fixture.world; }
  void Step(int frames = 1) { fixture.driver.Step(frames); }
  // An element on screen during a level: the level interface's, or the persistent
  // interface's (the money counter).
  GameObject& Find(const std::string& name) {
    GameObject* found = Descendant(ui->gameObject(), name);
    if (!found && persistent()) found = Descendant(persistent()->gameObject(), name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  PersistentUIManager* persistent() { return PersistentUIManager::instance.get(); }
  platform::UIButton& ButtonOf(const std::string& name) {
    return *Find(name).GetComponent<platform::UIButton>();
  }
  // The screen size the host gives the canvas before each frame.
  void Screen(glm::vec2 size) {
    ui->gameObject().GetComponent<platform::CanvasScaler>()->Apply(size);
    persistent()->gameObject().GetComponent<platform::CanvasScaler>()->Apply(size);
  }

  // The ads service takes its client when the map's objects come up.
  ScriptedAdClient* ads = nullptr;
  LevelFixture fixture{[this] { ads = &ScriptedAdClient::InstallNew(); }};
  UIManager* ui = nullptr;
};

// ---- Layout ---------------------------------------------------------------------------------

struct ScreenCase {
  const char* name;
  glm::vec2 size;  // render pixels (720 wide, the height from the phone's aspect)
};
const ScreenCase kScreens[] = {
    {"reference 9:16", {720.0f, 1280.0f}},
    {"tall 9:19.5", {720.0f, 1560.0f}},
    {"short 3:4", {720.0f, 960.0f}},
};

// The top bar, the whole-picture buttons, the end-screen card and the settings card stay within
// the 24 px margin of every phone, and the gauge and counters stay out of the thumb's half.
TEST_F(InterfaceTest, ControlsStayInsideTheSafeMarginOnEveryScreen) {
  const char* kInside[] = {
      "Money", "SettingsButton", "ReturnMap", "Bigview",        "Return",
      "Card",  "RewardedButton", "Nothanks",  "BackpackColors", "BackpackIdenticator"};
  const char* kAboveThumbs[] = {"Money", "SettingsButton", "Bigview", "BackpackColors",
                                "BackpackIdenticator"};
  for (const ScreenCase& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    Screen(screen.size);
    for (const char* name : kInside) {
      SCOPED_TRACE(name);
      const ScreenBox box = BoxOf(Find(name));
      EXPECT_GE(box.min.x, 24.0f - 0.01f);
      EXPECT_GE(box.min.y, 24.0f - 0.01f);
      EXPECT_LE(box.max.x, screen.size.x - 24.0f + 0.01f);
      EXPECT_LE(box.max.y, screen.size.y - 24.0f + 0.01f);
    }
    for (const char* name : kAboveThumbs) {
      SCOPED_TRACE(name);
      EXPECT_GT(BoxOf(Find(name)).min.y, screen.size.y * 0.5f);
    }
  }
}

// The gauge and the colour counters lie in the top band that the level's camera keeps off the
// picture's top rows, on every phone.
TEST_F(InterfaceTest, TheGaugeAndCountersStayInTheBandAboveThePicture) {
  const auto* framing = world().FindObjectOfType<app::FieldFraming>();
  ASSERT_NE(framing, nullptr);
  for (const ScreenCase& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    Screen(screen.size);
    const float bandBottom =
        screen.size.y * (1.0f - framing->HudFraction(screen.size.x / screen.size.y));
    for (const char* name : {"Money", "SettingsButton", "BackpackColors", "BackpackIdenticator"})
      EXPECT_GE(BoxOf(Find(name)).min.y, bandBottom - 0.5f) << name;
  }
}

// Buttons of the top row and the whole-picture place do not cover one another.
TEST_F(InterfaceTest, TopControlsDoNotOverlap) {
  const char* kControls[] = {"Money",   "ReturnMap",      "SettingsButton",
                             "Bigview", "BackpackColors", "BackpackIdenticator"};
  for (size_t i = 0; i < std::size(kControls); ++i)
    for (size_t j = i + 1; j < std::size(kControls); ++j) {
      const ScreenBox a = BoxOf(Find(kControls[i]));
      const ScreenBox b = BoxOf(Find(kControls[j]));
      const bool apart =
          a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
      EXPECT_TRUE(apart) << kControls[i] << " overlaps " << kControls[j];
    }
}

// Elements added to the canvas later (a template's copy) still draw under the banner, the end
// screen and the settings panel (a canvas draws its children in order).
TEST_F(InterfaceTest, ScreensStayOnTopOfElementsAddedLater) {
  world().templates().Instantiate(ui->ColorDirection, &ui->transform());
  Step();
  const auto& children = ui->transform().children();
  ASSERT_GE(children.size(), 3u);
  const size_t n = children.size();
  EXPECT_EQ(children[n - 3]->gameObject().name(), "ColorComplete");
  EXPECT_EQ(children[n - 2]->gameObject().name(), "PaintComplete");
  EXPECT_EQ(children[n - 1]->gameObject().name(), "SettingsMenu");
}

// ---- Colour banner --------------------------------------------------------------------------

// The text is the colour's own; the card behind it turns dark for a pale colour so it reads.
TEST_F(InterfaceTest, TheBannerShowsTheColourOnACardItReadsOn) {
  struct Case {
    int id;
    platform::Color color;
    bool darkCard;
  };
  const Case kCases[] = {{3, {0.86f, 0.16f, 0.16f, 1.0f}, false},
                         {4, {1.0f, 0.86f, 0.9f, 1.0f}, true}};
  ColorComplete& banner = *ui->ColorComplete;
  const int chimes = platform::AudioDevice::Instance().CountPlayed("chime");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    PixelArt::ColorClass colour;
    colour.id = c.id;
    colour.Color = c.color;
    banner.Show(colour);
    Step(40);
    ASSERT_TRUE(banner.Panel->activeSelf());
    EXPECT_EQ(banner.ColorText->text, "Color " + std::to_string(c.id) + " Completed");
    EXPECT_EQ(banner.ColorText->color, c.color);
    EXPECT_EQ(banner.Accent->color, c.color);
    EXPECT_EQ(banner.Card->color, c.darkCard ? banner.DarkCard : banner.LightCard);
    // The tick on the accent never vanishes into it.
    EXPECT_EQ(banner.Tick->color, c.darkCard ? banner.DarkCard : platform::kWhite);
    Step(120);
    EXPECT_FALSE(banner.Panel->activeSelf());
  }
  EXPECT_EQ(platform::AudioDevice::Instance().CountPlayed("chime"), chimes + 2)
      << "a chime for each colour";
}

// ---- Money counter --------------------------------------------------------------------------

TEST_F(InterfaceTest, TheMoneyCounterShowsTheMoneyAsItChanges) {
  const platform::UIText& amount = *Find("Amount").GetComponent<platform::UIText>();
  for (int money : {0, 7, 1234, 1000000}) {
    MapManager::instance->TotalCurrency = money;
    Step();
    EXPECT_EQ(amount.text, std::to_string(money));
  }
}

// One counter for the whole run: the persistent interface's, drawn over the level's interface
// and under the ad card, its coin the one the level pulses as coins land.
TEST_F(InterfaceTest, TheMoneyCounterIsThePersistentInterfacesOverTheLevel) {
  ASSERT_NE(persistent(), nullptr);
  EXPECT_EQ(Descendant(ui->gameObject(), "Money"), nullptr)
      << "the level has no counter of its own";
  GameObject* money = Descendant(persistent()->gameObject(), "Money");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(persistent()->CurrencyText.get(),
            Descendant(*money, "Amount")->GetComponent<platform::UIText>());
  const int level = ui->gameObject().GetComponent<platform::Canvas>()->sortingOrder;
  const int run = persistent()->gameObject().GetComponent<platform::Canvas>()->sortingOrder;
  EXPECT_GT(run, level);
  EXPECT_LT(run, 1000) << "the ad card covers it";
  ASSERT_TRUE(ui->CurrenctCoin);
  EXPECT_EQ(ui->CurrenctCoin.get(), persistent()->CurrencyCoin.get());
  EXPECT_EQ(ui->CurrenctCoin->gameObject().transform().parent(), &money->transform());
}

// ---- Return to the map ----------------------------------------------------------------------

// A new player's first picture has no way back to the map; once a picture is completed the
// next level's interface shows it.
TEST_F(InterfaceTest, TheReturnToMapButtonShowsOnceAPictureIsCompleted) {
  EXPECT_FALSE(ui->ReturnMapButton->activeSelf());
  MapManager::instance->CompletedPixelArtIds.push_back("heart");
  world().scenes().Load(app::kLevelScene);
  Step(2);
  UIManager* next = UIManager::instance.get();
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next, ui);
  EXPECT_TRUE(next->ReturnMapButton->activeSelf());
}

// ---- Whole-picture view ---------------------------------------------------------------------

TEST_F(InterfaceTest, TheZoomButtonEntersTheWholePictureViewAndTheReturnButtonLeavesIt) {
  fixture.Start("heart");
  GameManager& gm = *GameManager::instance;
  gm.CanMove = true;
  ui->Bigview->SetActive(true);  // as an unlocked zoom leaves it
  Step();
  ASSERT_TRUE(ButtonOf("Bigview").Press());
  EXPECT_TRUE(gm.InBigView);
  EXPECT_FALSE(gm.CanMove);
  EXPECT_FALSE(ui->Bigview->activeSelf());
  EXPECT_TRUE(ui->Return->activeSelf());
  Step(90);
  ASSERT_TRUE(ButtonOf("Return").Press());
  EXPECT_FALSE(gm.InBigView);
  EXPECT_TRUE(gm.CanMove);
  EXPECT_TRUE(ui->Bigview->activeSelf());
  EXPECT_FALSE(ui->Return->activeSelf());
}

// ---- Settings panel -------------------------------------------------------------------------

TEST_F(InterfaceTest, TheGearOpensTheSettingsAndCloseClosesThem) {
  GameObject& menu = Find("SettingsMenu");
  ASSERT_EQ(Settings::instance->SettingsMenu.get(), &menu);
  EXPECT_FALSE(menu.activeSelf());
  ButtonOf("SettingsButton").Press();
  EXPECT_TRUE(Settings::instance->IsMenuOpen());
  Step();
  ButtonOf("Close").Press();
  EXPECT_FALSE(Settings::instance->IsMenuOpen());
}

struct SwitchCase {
  const char* row;
  bool Settings::Setting::*field;
};
const SwitchCase kSwitches[] = {
    {"SoundRow", &Settings::Setting::sound},
    {"HapticRow", &Settings::Setting::haptic},
    {"ColorSymbolsRow", &Settings::Setting::colorSymbols},
    {"LeftHandedRow", &Settings::Setting::leftHanded},
    {"ReducedMotionRow", &Settings::Setting::reducedMotion},
    {"LargeNumbersRow", &Settings::Setting::largeNumbers},
};

// A switch shows its setting's default (on for sound and haptics, off for the aids); its press
// flips that setting alone, stores the record and slides the knob over with the track's tint
// changed; a second press puts everything back and stores again.
TEST_F(InterfaceTest, EachSwitchWritesTheSettingsRecordAndShowsItsPosition) {
  for (const SwitchCase& c : kSwitches) {
    SCOPED_TRACE(c.row);
    platform::Store().DeleteAll();
    Settings::instance->settings = Settings::Setting{};
    Settings::instance->LoadSettings();
    const bool byDefault = Settings::Setting{}.*c.field;
    Settings::Setting flipped;
    flipped.*c.field = !byDefault;
    ButtonOf("SettingsButton").Press();
    Step();
    GameObject& toggle = *Descendant(Find(c.row), "Switch");
    const auto& slider = *toggle.GetComponent<platform::UISlider>();
    const auto& track = *toggle.GetComponent<platform::UIImage>();
    const auto& knob = *Descendant(toggle, "Knob")->GetComponent<platform::RectTransform>();
    const float side = byDefault ? 1.0f : -1.0f;  // the knob's side: right when on
    EXPECT_EQ(slider.value, byDefault ? 1.0f : 0.0f);
    EXPECT_GT(knob.anchoredPosition().x * side, 0.0f);
    const platform::Color first = track.color;

    ASSERT_TRUE(toggle.GetComponent<platform::UIButton>()->Press());
    Step();
    EXPECT_EQ(platform::Store().GetString(Settings::kKey, ""), platform::ToJson(flipped));
    EXPECT_EQ(platform::ToJson(Settings::instance->settings), platform::ToJson(flipped));
    EXPECT_EQ(slider.value, byDefault ? 0.0f : 1.0f);
    EXPECT_LT(knob.anchoredPosition().x * side, 0.0f);
    EXPECT_NE(track.color, first);

    toggle.GetComponent<platform::UIButton>()->Press();
    Step();
    EXPECT_EQ(platform::Store().GetString(Settings::kKey, ""),
              platform::ToJson(Settings::Setting{}));
    EXPECT_GT(knob.anchoredPosition().x * side, 0.0f);
    EXPECT_EQ(track.color, first);
    ButtonOf("Close").Press();
  }
}

// ---- Counters row and joystick --------------------------------------------------------------

TEST_F(InterfaceTest, CountersLineUpCentredAndAHiddenOneTakesNoRoom) {
  PixelArt& art = fixture.Start("apple");
  Backpack& pack = *GameManager::instance->PlayerController->Backpack;
  for (int i = 0; i < 3; ++i) pack.AddBackpackColor(art.ColorClasses[i].get());
  Step();
  std::vector<float> xs;
  std::vector<GameObject*> counters;
  for (platform::Transform* child : ui->BackpackColorUIParent->transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    counters.push_back(&child->gameObject());
    xs.push_back(child->gameObject().GetComponent<platform::RectTransform>()->anchoredPosition().x);
  }
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_FLOAT_EQ(xs[0], -xs[2]);
  EXPECT_FLOAT_EQ(xs[1], 0.0f);
  EXPECT_GT(xs[1] - xs[0], 104.0f);  // badges do not touch

  counters[1]->SetActive(false);
  Step();
  const float left = counters[0]->GetComponent<platform::RectTransform>()->anchoredPosition().x;
  const float right = counters[2]->GetComponent<platform::RectTransform>()->anchoredPosition().x;
  EXPECT_FLOAT_EQ(left, -right);
  EXPECT_LT(right - left, xs[2] - xs[0]);
}

// A finger's stick is drawn under the press with the knob under the finger; a scripted one
// (the demo's autopilot) low in the middle of the screen. Both hide once let go.
TEST_F(InterfaceTest, TheDrawnStickFollowsTheThumbAndHidesWhenReleased) {
  GameObject& stickObject = Find("Joystick");
  auto& stick = *stickObject.GetComponent<platform::Joystick>();
  GameObject& base = *Descendant(stickObject, "Base");
  GameObject& knob = *Descendant(stickObject, "Knob");
  platform::Input& input = world().Get<platform::Input>();
  Step();
  EXPECT_FALSE(base.activeSelf());
  EXPECT_FALSE(knob.activeSelf());

  struct Case {
    const char* name;
    std::function<void()> hold, moveRight, release;
    glm::vec2 baseAt;
  };
  const Case kCases[] = {
      {"finger",
       [&] {
         input.SetTouch(1, {200.0f, 300.0f});
       },
       [&] {
         input.SetTouch(1, {260.0f, 300.0f});
       },
       [&] { input.ReleaseTouch(1); },
       {200.0f, 300.0f}},
      {"scripted",
       [&] {
         stick.Steer({0.0f, 0.0f});
       },
       [&] {
         stick.Steer({0.6f, 0.0f});
       },
       [&] { stick.Release(); },
       {360.0f, 153.6f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.hold();
    Step();
    c.moveRight();
    Step();
    ASSERT_TRUE(base.activeSelf());
    ASSERT_TRUE(knob.activeSelf());
    EXPECT_NEAR(base.transform().position().x, c.baseAt.x, 1e-3f);
    EXPECT_NEAR(base.transform().position().y, c.baseAt.y, 1e-3f);
    EXPECT_GT(knob.transform().position().x, base.transform().position().x + 30.0f);
    EXPECT_NEAR(knob.transform().position().y, base.transform().position().y, 1e-3f);
    c.release();
    Step(2);
    EXPECT_FALSE(base.activeSelf());
    EXPECT_FALSE(knob.activeSelf());
  }
}

// The first picture says how to move until the stick first turns; a returning player is not
// told again.
TEST_F(InterfaceTest, TheDragHintShowsUntilTheFirstMoveForANewPlayerOnly) {
  fixture.Start("heart");
  GameManager::instance->CanMove = true;
  GameObject& shown = *Descendant(Find("DragHint"), "Shown");
  GameObject& hand = *Descendant(shown, "Hand");
  MapManager::instance->CompletedPixelArtIds = {"sun"};  // a returning player
  Step();
  EXPECT_FALSE(shown.activeInHierarchy());
  MapManager::instance->CompletedPixelArtIds.clear();  // a new one
  Step();
  ASSERT_TRUE(shown.activeInHierarchy());
  const glm::vec3 before = hand.transform().position();
  Step(20);
  EXPECT_GT(glm::distance(hand.transform().position(), before), 10.0f) << "the hand swings";

  GameManager::instance->CanMove = false;  // the map takes over: no hint over it
  Step();
  EXPECT_FALSE(shown.activeInHierarchy());
  GameManager::instance->CanMove = true;
  Step();
  EXPECT_TRUE(shown.activeInHierarchy());

  auto& stick = *Find("Joystick").GetComponent<platform::Joystick>();
  stick.Steer({0.5f, 0.0f});
  Step(2);
  stick.Release();
  Step(2);
  EXPECT_FALSE(shown.activeInHierarchy()) << "gone for the level after the first move";
}

// ---- End-of-level screen --------------------------------------------------------------------

class EndScreenTest : public InterfaceTest {
 protected:
  EndScreenTest() {
    fixture.Start("heart");
    fixture.level.TotalEarningInLevel = 12;
    MapManager::instance->TotalCurrency = 40;
    PaintComplete::onLevelFinished = [this] { ++finished; };
    screen = ui->PaintComplete.get();
  }
  void Open() {
    screen->gameObject().SetActive(true);
    Step();
  }
  platform::UIText& TextOf(const char* name) {
    return *Find(name).GetComponent<platform::UIText>();
  }

  PaintComplete* screen = nullptr;
  int finished = 0;
};

TEST_F(EndScreenTest, AColoursBannerStillUpGoesWhenTheScreenOpens) {
  PixelArt::ColorClass colour;
  colour.id = 2;
  colour.Color = {0.2f, 0.4f, 0.9f, 1.0f};
  ui->ColorComplete->Show(colour);
  Step(10);
  ASSERT_TRUE(ui->ColorComplete->Panel->activeSelf());
  Open();
  EXPECT_FALSE(ui->ColorComplete->Panel->activeSelf());
  Step(120);
  EXPECT_FALSE(ui->ColorComplete->Panel->activeSelf()) << "its tweens went with it";
}

TEST_F(EndScreenTest, OpeningShowsTheNameTheEarningsAndTheTripledBonus) {
  Open();
  EXPECT_EQ(TextOf("PaintingName").text, fixture.level.PixelArt->ArtName);
  EXPECT_EQ(screen->earnings(), 12);
  EXPECT_EQ(TextOf("doubledmoney").text, "36");
  EXPECT_EQ(TextOf("EarnedInRound").text, "0") << "the count starts";
  EXPECT_FALSE(screen->Nothanks->gameObject().activeSelf());
  // The dim fades in while the card, opaque all along (nothing of the level shows through it),
  // slides up into its place; whole a moment later.
  const auto& group = *Find("Backdrop").GetComponent<platform::CanvasGroup>();
  auto& card = *Find("Card").GetComponent<platform::RectTransform>();
  EXPECT_LT(group.alpha, 1.0f);
  EXPECT_EQ(screen->gameObject().GetComponent<platform::CanvasGroup>(), nullptr);
  const float rising = card.anchoredPosition().y;
  Step(30);
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);
  EXPECT_FLOAT_EQ(Find("Card").transform().localScale().x, 1.0f);
  EXPECT_GT(card.anchoredPosition().y, rising + 100.0f) << "it slid up";
  EXPECT_NEAR(GameManager::instance->PlayerController->transform().localScale().x, 0.0f, 1e-3f)
      << "the character stepped aside: the picture is seen whole";
  // The coins count up to the earnings, ending on exactly that number; the stars pop in one
  // after another.
  std::vector<platform::Transform*> stars;
  for (platform::Transform* star : Find("Stars").transform().children()) stars.push_back(star);
  ASSERT_EQ(stars.size(), 3u);
  const int midway = std::stoi(TextOf("EarnedInRound").text);
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 12);
  EXPECT_GT(stars[0]->localScale().x, stars[2]->localScale().x) << "the first pops first";
  Step(static_cast<int>(1.0f / LevelFixture::kStep));
  EXPECT_EQ(TextOf("EarnedInRound").text, "12");
  for (platform::Transform* star : stars) EXPECT_FLOAT_EQ(star->localScale().x, 1.0f);
  Step(static_cast<int>(2.0f / LevelFixture::kStep) + 2);
  EXPECT_TRUE(screen->Nothanks->gameObject().activeSelf());
}

// Pressing decline twice, or decline and the bonus together, leaves the level once.
TEST_F(EndScreenTest, TheLevelIsLeftOnceWhateverIsPressed) {
  struct Case {
    const char* name;
    std::vector<const char*> presses;
  };
  const Case kCases[] = {
      {"decline twice", {"Nothanks", "Nothanks"}},
      {"decline then bonus", {"Nothanks", "RewardedButton"}},
  };
  ads->rewardedAvailable = true;
  ads->rewardedOutcomeNow = KestavRewardedAdResult::Finished;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    finished = 0;
    ui->gameObject().SetActive(true);
    screen->gameObject().SetActive(false);
    Open();
    screen->EnableNoThanks();
    // A button of a screen already left takes no press; one that still did must not leave twice.
    for (const char* button : c.presses) ButtonOf(button).Press();
    Step();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(ui->gameObject().activeSelf());
  }
}

TEST_F(EndScreenTest, AWatchedVideoAddsThreeTimesTheEarningsOnTopAndLeaves) {
  ads->rewardedAvailable = true;
  Open();
  ASSERT_TRUE(ButtonOf("RewardedButton").Press());
  EXPECT_FALSE(screen->RewardedButton->interactable);
  Step(200);  // the pending decline timer was cancelled: no way out while the video runs
  EXPECT_FALSE(screen->Nothanks->gameObject().activeSelf());
  EXPECT_EQ(finished, 0);
  ads->Complete(KestavRewardedAdResult::Finished);
  EXPECT_EQ(MapManager::instance->TotalCurrency, 40 + 36);
  EXPECT_EQ(finished, 1);
  // Saved before leaving, with the bonus.
  EXPECT_NE(platform::Store().GetString(GameManager::kSaveKey, "").find("\"Money\":76"),
            std::string::npos);
}

// Earnings near the 32-bit limit: the offered and the granted bonus saturate, never wrap.
TEST_F(EndScreenTest, ABonusNearTheLimitSaturates) {
  fixture.level.TotalEarningInLevel = 1000000000;
  MapManager::instance->TotalCurrency = 2000000000;
  ads->rewardedAvailable = true;
  Open();
  EXPECT_EQ(TextOf("doubledmoney").text, "2147483647");
  ASSERT_TRUE(ButtonOf("RewardedButton").Press());
  ads->Complete(KestavRewardedAdResult::Finished);
  EXPECT_EQ(MapManager::instance->TotalCurrency, INT_MAX);
  EXPECT_EQ(
      platform::FromJson<GameManager::Save>(platform::Store().GetString(GameManager::kSaveKey, ""))
          .Money,
      INT_MAX);
}

TEST_F(EndScreenTest, AFailedVideoGrantsNothingAndOffersTheDeclineSooner) {
  ads->rewardedAvailable = false;  // answered false before ShowRewarded returns
  Open();
  ButtonOf("RewardedButton").Press();
  EXPECT_TRUE(screen->RewardedButton->interactable);
  EXPECT_EQ(MapManager::instance->TotalCurrency, 40);
  EXPECT_EQ(finished, 0);
  Step(static_cast<int>(1.0f / LevelFixture::kStep) + 2);
  EXPECT_TRUE(screen->Nothanks->gameObject().activeSelf());
}

// ---- Ad card --------------------------------------------------------------------------------

class AdCardTest : public ::testing::Test {
 protected:
  AdCardTest() {
    RemoteConfig::GetInstance().ClearForTesting();
    client = &SimulatedAdClient::InstallNew(world, {0.1f, 1.0f, 2.0f, 3.0f});
    client->init("0a1b2c3d4");
    Run(0.2f);
    client->rewardedAdResultCallback = [this](KestavRewardedAdResult result) {
      results.push_back(result);
    };
  }
  ~AdCardTest() override { KestavAdvertisementManager::Install(nullptr); }

  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.RunFrame(1.0f / 60.0f);
  }
  GameObject& Card() { return *client->Card(); }
  platform::UIButton& Close() {
    return *Descendant(Card(), "Close")->GetComponent<platform::UIButton>();
  }
  const std::string& Countdown() {
    return Descendant(Card(), "Countdown")
        ->transform()
        .children()
        .front()
        ->gameObject()
        .GetComponent<platform::UIText>()
        ->text;
  }

  platform::World world;
  SimulatedAdClient* client = nullptr;
  std::vector<KestavRewardedAdResult> results;
};

TEST_F(AdCardTest, TheCardShowsWhileAnAdRunsAboveEveryOtherInterfaceWithItsLabel) {
  ASSERT_NE(client->Card(), nullptr);
  EXPECT_FALSE(Card().activeSelf());
  EXPECT_GE(Card().GetComponent<platform::Canvas>()->sortingOrder, 1000);
  EXPECT_EQ(Descendant(Card(), "AdLabel")
                ->transform()
                .children()
                .front()
                ->gameObject()
                .GetComponent<platform::UIText>()
                ->text,
            "Ad");
  client->showInterstitial();
  Run(0.1f);
  EXPECT_TRUE(Card().activeSelf());
  Run(2.0f);
  EXPECT_FALSE(Card().activeSelf());
}

TEST_F(AdCardTest, ClosingARewardedVideoEarlyIsASkipAndItsEndIsAFinish) {
  client->showRewardedVideo();
  Run(0.5f);
  EXPECT_EQ(Countdown(), "3");
  ASSERT_TRUE(Close().Press());
  EXPECT_EQ(results, std::vector<KestavRewardedAdResult>{KestavRewardedAdResult::Skipped});
  Run(0.1f);
  EXPECT_FALSE(Card().activeSelf());

  results.clear();
  client->showRewardedVideo();
  Run(1.5f);
  EXPECT_EQ(Countdown(), "2");
  Run(1.6f);
  EXPECT_EQ(results, std::vector<KestavRewardedAdResult>{KestavRewardedAdResult::Finished});
  EXPECT_FALSE(Card().activeSelf());
}

TEST(AdCardCountdown, ShowsWholeSecondsRoundedUp) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case kCases[] = {{3.0f, "3"}, {2.2f, "3"}, {0.01f, "1"}, {0.0f, "0"}, {-0.5f, "0"}};
  for (const Case& c : kCases)
    EXPECT_EQ(SimulatedAdClient::CountdownText(c.seconds), c.text) << c.seconds;
}

// ---- The player's aids ----------------------------------------------------------------------

// Left-handed, what sits under a right thumb (the round buttons of the top bar, the whole-picture
// buttons) moves to the mirror place on the left, the money counter, the gauge and the powerup
// holders swap over with them, everything stays inside the margins; switched back, all return.
TEST_F(InterfaceTest, LeftHandedMirrorsTheSidesOfTheDisplayAndBack) {
  fixture.Start("apple");
  const char* kMirrored[] = {
      "SettingsButton",      "ReturnMap",           "Bigview", "Return", "PowerupButtonHolder",
      "ActivePowerupHolder", "BackpackIdenticator", "Money"};
  const float width = 720.0f;
  Screen({width, 1280.0f});
  for (const char* shown : {"ReturnMap", "Bigview", "Return"}) Find(shown).SetActive(true);
  Step();
  std::vector<ScreenBox> rightHanded;
  for (const char* name : kMirrored) rightHanded.push_back(BoxOf(Find(name)));
  const float countersX = BoxOf(Find("BackpackColors")).min.x;

  Settings::instance->ChangeLeftHanded();
  Step();
  for (size_t i = 0; i < std::size(kMirrored); ++i) {
    SCOPED_TRACE(kMirrored[i]);
    const ScreenBox box = BoxOf(Find(kMirrored[i]));
    EXPECT_NEAR(box.min.x, width - rightHanded[i].max.x, 0.01f);
    EXPECT_NEAR(box.max.x, width - rightHanded[i].min.x, 0.01f);
    EXPECT_NEAR(box.min.y, rightHanded[i].min.y, 0.01f);
    EXPECT_GE(box.min.x, 24.0f - 0.01f);
    EXPECT_LE(box.max.x, width - 24.0f + 0.01f);
  }
  EXPECT_LT(BoxOf(Find("SettingsButton")).max.x, width * 0.5f) << "the gear on the left";
  EXPECT_GT(BoxOf(Find("Money")).min.x, width * 0.5f) << "the money on the right";
  EXPECT_FLOAT_EQ(BoxOf(Find("BackpackColors")).min.x, countersX) << "centred stays";

  Settings::instance->ChangeLeftHanded();
  Step();
  for (size_t i = 0; i < std::size(kMirrored); ++i) {
    SCOPED_TRACE(kMirrored[i]);
    EXPECT_NEAR(BoxOf(Find(kMirrored[i])).min.x, rightHanded[i].min.x, 0.01f);
  }
}

// Colour symbols switched on show at once on the floor, on each printer's badge and on each
// carried colour's counter, the same symbol for a colour everywhere and another for each other
// colour; large numbers reach the floor at once; both go again when switched off.
TEST_F(InterfaceTest, ColourSymbolsAndLargeNumbersShowAtOnceWhereverTheColourIs) {
  PixelArt& art = fixture.Start("apple");
  Backpack& pack = *GameManager::instance->PlayerController->Backpack;
  for (int i = 0; i < 3; ++i) pack.AddBackpackColor(art.ColorClasses[i].get());
  Step();
  // Made when symbols are first switched on.
  auto printerSymbol = [&](int colour) -> platform::UIImage* {
    platform::GameObject* symbol =
        Descendant(art.ColorClasses[size_t(colour)]->Printer->gameObject(), "Symbol");
    return symbol ? symbol->GetComponent<platform::UIImage>() : nullptr;
  };
  std::vector<platform::UIImage*> counterSymbols;
  std::vector<int> counterColours;
  for (platform::Transform* child : ui->BackpackColorUIParent->transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    counterSymbols.push_back(
        Descendant(child->gameObject(), "Symbol")->GetComponent<platform::UIImage>());
    counterColours.push_back(
        child->gameObject().GetComponent<BackpackColorUI>()->ConnectedClass->id);
  }
  ASSERT_EQ(counterSymbols.size(), 3u);
  const platform::CellFloor& floor = *art.floor();
  EXPECT_FALSE(floor.symbols);
  EXPECT_EQ(floor.numberScale, 1.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(printerSymbol(c), nullptr);
  for (platform::UIImage* symbol : counterSymbols) EXPECT_FALSE(symbol->enabled());

  Settings::instance->ChangeColorSymbols();
  Settings::instance->ChangeLargeNumbers();
  Step();
  EXPECT_TRUE(floor.symbols);
  EXPECT_EQ(floor.numberScale, platform::CellFloor::kLargeNumbers);
  std::vector<std::string> sprites;
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    ASSERT_NE(printerSymbol(c), nullptr);
    EXPECT_TRUE(printerSymbol(c)->enabled());
    EXPECT_EQ(printerSymbol(c)->sprite,
              platform::SpriteAtlas::ColorSymbolName(art.ColorClasses[size_t(c)]->id));
    sprites.push_back(printerSymbol(c)->sprite);
  }
  EXPECT_NE(sprites[0], sprites[1]);
  EXPECT_NE(sprites[1], sprites[2]);
  EXPECT_NE(sprites[0], sprites[2]);
  for (size_t i = 0; i < counterSymbols.size(); ++i) {
    EXPECT_TRUE(counterSymbols[i]->enabled());
    EXPECT_EQ(counterSymbols[i]->sprite, platform::SpriteAtlas::ColorSymbolName(counterColours[i]));
  }

  Settings::instance->ChangeColorSymbols();
  Settings::instance->ChangeLargeNumbers();
  Step();
  EXPECT_FALSE(floor.symbols);
  EXPECT_EQ(floor.numberScale, 1.0f);
  EXPECT_FALSE(printerSymbol(0)->enabled());
  EXPECT_FALSE(counterSymbols[0]->enabled());
}

}  // namespace
