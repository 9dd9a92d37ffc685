// Settings: the first launch, the stored record read at start (old, new, from a later version,
// broken), the sound switch (listener volume, stored text, a restart), the haptics switch (the
// facility's switch, the confirming tap, the "HapticOff" event and its failure), the aids'
// switches (stored, the motion preference applied at once), the panel and the instance.
#include "stations/settings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/social_sdk.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"
#include "platform/storage/json.h"
#include "platform/storage/json_record.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "platform/ui/ui.h"

namespace {

using platform::AudioListener;
using platform::HapticEvent;
using platform::Haptics;
using platform::MotionPreference;
using platform::SocialSdk;

// The record as the code before the aids knew it: what an older build reads.
struct OldSetting {
  bool haptic = true;
  bool sound = true;
  TESSERA_JSON_RECORD(OldSetting, haptic, sound)
};

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    platform::Store().DeleteAll();
    platform::AudioDevice::Instance().ResetForTesting();
    Haptics::ResetForTesting();
    SocialSdk::Instance().ResetForTesting();
  }
  ~SettingsTest() override {
    MotionPreference::SetReduced(false);
    platform::AudioDevice::Instance().ResetForTesting();
    Haptics::ResetForTesting();
    SocialSdk::Instance().ResetForTesting();
  }

  // The settings panel as a scene builds it: two switches with their images and the panel,
  // closed. The first frame runs Start, which loads the record.
  struct Panel {
    Settings* settings;
    platform::UISlider* haptic;
    platform::UISlider* sound;
    platform::UIImage* hapticImage;
    platform::UIImage* soundImage;
  };
  static Panel Open(platform::World& world) {
    platform::GameObject& root = world.CreateObject("Settings");
    auto& settings = root.AddComponent<Settings>();
    platform::GameObject& menu = world.CreateObject("Menu", &root.transform());
    menu.SetActive(false);
    settings.SettingsMenu = &menu;
    Panel panel{&settings, nullptr, nullptr, nullptr, nullptr};
    platform::GameObject& haptic = world.CreateObject("Haptic", &menu.transform());
    panel.haptic = &haptic.AddComponent<platform::UISlider>();
    panel.hapticImage = &world.CreateObject("Fill", &haptic.transform())
                             .AddComponent<platform::UIImage>();  // the image below the slider
    platform::GameObject& sound = world.CreateObject("Sound", &menu.transform());
    panel.sound = &sound.AddComponent<platform::UISlider>();
    panel.soundImage = &sound.AddComponent<platform::UIImage>();  // the image on the slider
    settings.Haptic = panel.haptic;
    settings.Sound = panel.sound;
    world.RunFrame(platform::Time::kFixedStep);
    return panel;
  }
  // The stored text of a record with these two switches and every aid off.
  static std::string Record(bool haptic, bool sound) {
    return std::string("{\"haptic\":") + (haptic ? "true" : "false") +
           ",\"sound\":" + (sound ? "true" : "false") +
           ",\"colorSymbols\":false,\"leftHanded\":false,\"reducedMotion\":false,"
           "\"largeNumbers\":false}";
  }
  std::optional<std::string> Stored() const {
    if (!platform::Store().HasKey(Settings::kKey)) return std::nullopt;
    return platform::Store().GetString(Settings::kKey);
  }

  platform::World world;
};

TEST_F(SettingsTest, FirstLaunchShowsBothOnAndStoresNothing) {
  AudioListener::volume = 0.3f;
  Haptics::SetHapticsEnabled(false);
  Panel panel = Open(world);
  EXPECT_TRUE(panel.settings->settings.haptic);
  EXPECT_TRUE(panel.settings->settings.sound);
  EXPECT_EQ(panel.haptic->value, 1.0f);
  EXPECT_EQ(panel.sound->value, 1.0f);
  EXPECT_EQ(panel.hapticImage->color, panel.settings->Green);
  EXPECT_EQ(panel.soundImage->color, panel.settings->Green);
  EXPECT_EQ(AudioListener::volume, 1.0f);
  EXPECT_TRUE(Haptics::HapticsEnabled());
  EXPECT_EQ(Stored(), std::nullopt);
}

TEST_F(SettingsTest, StoredRecordIsAppliedAtStart) {
  struct Case {
    const char* stored;
    bool haptic, sound;
  };
  const Case cases[] = {
      {R"({"haptic":true,"sound":false})", true, false},
      {R"({"haptic":false,"sound":true})", false, true},
      {R"({"haptic":false,"sound":false})", false, false},
      {R"({"sound":false})", true, false},  // an absent field keeps its default
      {R"({})", true, true},
  };
  for (const Case& c : cases) {
    platform::Store().SetString(Settings::kKey, c.stored);
    platform::World scene;
    Panel panel = Open(scene);
    EXPECT_EQ(panel.settings->settings.haptic, c.haptic) << c.stored;
    EXPECT_EQ(panel.settings->settings.sound, c.sound) << c.stored;
    EXPECT_EQ(panel.haptic->value, c.haptic ? 1.0f : 0.0f) << c.stored;
    EXPECT_EQ(panel.sound->value, c.sound ? 1.0f : 0.0f) << c.stored;
    EXPECT_EQ(panel.hapticImage->color, c.haptic ? panel.settings->Green : panel.settings->Greyed)
        << c.stored;
    EXPECT_EQ(panel.soundImage->color, c.sound ? panel.settings->Green : panel.settings->Greyed)
        << c.stored;
    EXPECT_EQ(AudioListener::volume, c.sound ? 1.0f : 0.0f) << c.stored;
    EXPECT_EQ(Haptics::HapticsEnabled(), c.haptic) << c.stored;
  }
}

// Records of every age read: an older one (no aids) as the defaults, the current one whole, one
// from a later version with fields unknown here without a complaint, and the aids' fields of a
// wrong type as their defaults with the rest kept. The stored motion preference applies at once.
TEST_F(SettingsTest, OldNewAndLaterRecordsReadAndTheAidsApply) {
  struct Case {
    const char* name;
    const char* stored;
    bool colorSymbols, leftHanded, reducedMotion, largeNumbers;
    bool sound;
    bool complaint;  // an error is logged
  };
  const Case cases[] = {
      {"older", R"({"haptic":true,"sound":false})", false, false, false, false, false, false},
      {"current",
       R"({"haptic":true,"sound":true,"colorSymbols":true,"leftHanded":false,)"
       R"("reducedMotion":true,"largeNumbers":true})",
       true, false, true, true, true, false},
      {"later", R"({"haptic":true,"sound":true,"leftHanded":true,"contrast":"high","zoom":[1,2]})",
       false, true, false, false, true, false},
      {"aids of a wrong type", R"({"sound":false,"colorSymbols":"yes","reducedMotion":1})", false,
       false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Store().DeleteAll();
    platform::Store().SetString(Settings::kKey, c.stored);
    MotionPreference::SetReduced(!c.reducedMotion);  // what an earlier scene left
    platform::World scene;
    platform::LogCapture log;
    Panel panel = Open(scene);
    const Settings::Setting& read = panel.settings->settings;
    EXPECT_EQ(read.colorSymbols, c.colorSymbols);
    EXPECT_EQ(read.leftHanded, c.leftHanded);
    EXPECT_EQ(read.reducedMotion, c.reducedMotion);
    EXPECT_EQ(read.largeNumbers, c.largeNumbers);
    EXPECT_EQ(read.sound, c.sound);
    EXPECT_EQ(MotionPreference::Reduced(), c.reducedMotion);
    EXPECT_EQ(log.Contains(platform::LogLevel::Error, Settings::kKey), c.complaint);
    EXPECT_EQ(&Settings::Current(), &read) << "the views read the live record";
  }
}

// What the aids store is still read whole by a build that knows only the two switches.
TEST_F(SettingsTest, AnOlderBuildReadsTheRecordWithTheAids) {
  Panel panel = Open(world);
  panel.settings->ChangeSound();
  panel.settings->ChangeColorSymbols();
  panel.settings->ChangeLargeNumbers();
  OldSetting old;
  EXPECT_EQ(platform::ReadRecord(platform::Store(), Settings::kKey, old),
            platform::RecordRead::kWhole);
  EXPECT_TRUE(old.haptic);
  EXPECT_FALSE(old.sound);
}

// Each aid's switch flips its field alone, shows it, stores the record at once; less motion
// also sets the motion preference at once and gives it back when switched off.
TEST_F(SettingsTest, EachAidsSwitchIsShownStoredAndApplied) {
  struct Case {
    const char* name;
    void (Settings::*change)();
    bool Settings::Setting::*field;
    platform::Ref<platform::UISlider> Settings::*slider;
  };
  const Case cases[] = {
      {"colour symbols", &Settings::ChangeColorSymbols, &Settings::Setting::colorSymbols,
       &Settings::ColorSymbols},
      {"left-handed", &Settings::ChangeLeftHanded, &Settings::Setting::leftHanded,
       &Settings::LeftHanded},
      {"less motion", &Settings::ChangeReducedMotion, &Settings::Setting::reducedMotion,
       &Settings::ReducedMotion},
      {"large numbers", &Settings::ChangeLargeNumbers, &Settings::Setting::largeNumbers,
       &Settings::LargeNumbers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Store().DeleteAll();
    platform::World scene;
    Panel panel = Open(scene);
    platform::GameObject& row = scene.CreateObject("Row");
    auto& slider = row.AddComponent<platform::UISlider>();
    auto& image = row.AddComponent<platform::UIImage>();
    panel.settings->*c.slider = &slider;
    EXPECT_FALSE(panel.settings->settings.*c.field) << "off at first";

    (panel.settings->*c.change)();
    Settings::Setting expected;
    expected.*c.field = true;
    EXPECT_EQ(Stored(), platform::ToJson(expected));
    EXPECT_EQ(slider.value, 1.0f);
    EXPECT_EQ(image.color, panel.settings->Green);
    EXPECT_EQ(MotionPreference::Reduced(), c.field == &Settings::Setting::reducedMotion);

    (panel.settings->*c.change)();
    EXPECT_EQ(Stored(), platform::ToJson(Settings::Setting{}));
    EXPECT_EQ(slider.value, 0.0f);
    EXPECT_EQ(image.color, panel.settings->Greyed);
    EXPECT_FALSE(MotionPreference::Reduced());
  }
}

// A text that does not decode never stops a start: what can be read is used, the rest stays on,
// and the text is kept under a backup key when the player next flips a switch.
TEST_F(SettingsTest, AStoredTextThatDoesNotDecodeIsLoggedAndTheGamePlaysOn) {
  struct Case {
    const char* stored;
    bool haptic, sound;
  };
  const Case cases[] = {
      {"", true, true},
      {"{\"haptic\":tru", true, true},
      {R"({"haptic":"off","sound":false})", true, false},
      {R"({"haptic":false,"sound":0})", false, true},
      {"[false,false]", true, true},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]"
       "]]]"
       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    platform::Store().DeleteAll();
    platform::Store().SetString(Settings::kKey, c.stored);
    platform::World scene;
    platform::LogCapture log;
    Panel panel = Open(scene);
    EXPECT_EQ(panel.settings->settings.haptic, c.haptic);
    EXPECT_EQ(panel.settings->settings.sound, c.sound);
    EXPECT_EQ(AudioListener::volume, c.sound ? 1.0f : 0.0f);
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, Settings::kKey));
    EXPECT_EQ(Stored(), std::string(c.stored)) << "starting writes nothing";

    log.Clear();
    panel.settings->ChangeSound();
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Settings.unreadable."));
    EXPECT_EQ(platform::FromJson<Settings::Setting>(*Stored()).sound, !c.sound);
  }
}

TEST_F(SettingsTest, SoundOffMutesAtOnceIsStoredAndSurvivesARestart) {
  {
    platform::World firstRun;
    Panel panel = Open(firstRun);
    panel.settings->ChangeSound();
    EXPECT_EQ(AudioListener::volume, 0.0f);
    EXPECT_EQ(panel.sound->value, 0.0f);
    EXPECT_EQ(panel.soundImage->color, panel.settings->Greyed);
    EXPECT_EQ(Stored(), Record(true, false));
  }
  AudioListener::volume = 1.0f;  // a new process starts at full volume

  platform::World secondRun;
  Panel panel = Open(secondRun);
  EXPECT_FALSE(panel.settings->settings.sound);
  EXPECT_EQ(AudioListener::volume, 0.0f);
  EXPECT_EQ(panel.sound->value, 0.0f);

  panel.settings->ChangeSound();
  EXPECT_EQ(AudioListener::volume, 1.0f);
  EXPECT_EQ(panel.soundImage->color, panel.settings->Green);
  EXPECT_EQ(Stored(), Record(true, true));
}

TEST_F(SettingsTest, HapticsOffSendsTheEventSwitchesTheFacilityAndOnAgainTaps) {
  Panel panel = Open(world);
  panel.settings->ChangeHaptic();
  EXPECT_FALSE(panel.settings->settings.haptic);
  EXPECT_FALSE(Haptics::HapticsEnabled());
  EXPECT_EQ(panel.haptic->value, 0.0f);
  EXPECT_EQ(panel.hapticImage->color, panel.settings->Greyed);
  EXPECT_EQ(SocialSdk::Instance().loggedEvents(), std::vector<std::string>{"HapticOff"});
  EXPECT_EQ(Stored(), Record(false, true));
  EXPECT_EQ(Haptics::FeltCount(), 0);

  panel.settings->ChangeHaptic();
  EXPECT_TRUE(panel.settings->settings.haptic);
  EXPECT_TRUE(Haptics::HapticsEnabled());
  EXPECT_EQ(panel.haptic->value, 1.0f);
  EXPECT_EQ(panel.hapticImage->color, panel.settings->Green);
  EXPECT_EQ(SocialSdk::Instance().loggedEvents().size(), 1u);  // only switching off reports
  EXPECT_EQ(Stored(), Record(true, true));
  // The confirming light tap is felt.
  const auto& events = Haptics::Events();
  auto tap = std::find_if(events.begin(), events.end(),
                          [](const HapticEvent& e) { return e.kind == HapticEvent::Kind::Preset; });
  ASSERT_NE(tap, events.end());
  EXPECT_EQ(tap->preset, platform::HapticPreset::LightImpact);
  EXPECT_TRUE(tap->felt);
}

TEST_F(SettingsTest, FailingHapticOffEventIsLoggedAndTheSwitchStillTurnsOff) {
  Panel panel = Open(world);
  SocialSdk::Instance().SimulateFailures(true);
  platform::LogCapture log;
  panel.settings->ChangeHaptic();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "HapticOff"));
  EXPECT_FALSE(panel.settings->settings.haptic);
  EXPECT_FALSE(Haptics::HapticsEnabled());
  EXPECT_EQ(panel.haptic->value, 0.0f);
  EXPECT_EQ(Stored(), Record(false, true));
}

TEST_F(SettingsTest, SettingsButtonOpensAndClosesThePanel) {
  Panel panel = Open(world);
  EXPECT_FALSE(panel.settings->IsMenuOpen());
  EXPECT_TRUE(platform::CallMethod(panel.settings, "ShowCloseSettings"));  // as a button would
  EXPECT_TRUE(panel.settings->IsMenuOpen());
  panel.settings->ShowCloseSettings();
  EXPECT_FALSE(panel.settings->IsMenuOpen());
  EXPECT_FALSE(panel.settings->SettingsMenu->activeSelf());
}

TEST_F(SettingsTest, SecondSettingsRemovesItselfAndTheFirstKeepsTheInstance) {
  Panel panel = Open(world);
  platform::GameObject& other = world.CreateObject("Settings 2");
  other.AddComponent<Settings>();
  world.RunFrame(platform::Time::kFixedStep);
  EXPECT_EQ(Settings::instance.get(), panel.settings);
  EXPECT_EQ(other.GetComponent<Settings>(), nullptr);
}

}  // namespace
