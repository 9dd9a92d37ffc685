// AudioManager and FootStep: the rate limits of paper sounds, haptic pops and coin sounds with
// their remote spacings, the pitch a caller sets, the pop's strength, the player's haptics
// switch, the money pulse, the unlimited emptying sound, the instance, and footsteps.
#include "stations/audio_manager.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/ui/ui.h"
#include "publisher/remote_config.h"
#include "stations/foot_step.h"
#include "stations/settings.h"

namespace {

using platform::AudioClip;
using platform::AudioDevice;
using platform::AudioSource;
using platform::HapticEvent;
using platform::Haptics;

struct Remote {
  const char* key;
  const char* value;
};

class AudioManagerTest : public ::testing::Test {
 protected:
  AudioManagerTest() {
    RemoteConfig::GetInstance().ClearForTesting();
    AudioDevice::Instance().ResetForTesting();
    Haptics::ResetForTesting();
  }
  ~AudioManagerTest() override {
    RemoteConfig::GetInstance().ClearForTesting();
    AudioDevice::Instance().ResetForTesting();
    Haptics::ResetForTesting();
  }

  // The level's audio object as a scene would build it: the manager and its three sources.
  static AudioManager& MakeManager(platform::World& world, const std::vector<Remote>& remote) {
    for (const Remote& r : remote) RemoteConfig::GetInstance().SetForTesting(r.key, r.value);
    platform::GameObject& object = world.CreateObject("Audio");
    auto& manager = object.AddComponent<AudioManager>();
    manager.AudioSource =
        &world.CreateObject("Paper", &object.transform()).AddComponent<AudioSource>();
    manager.PaperSound = AudioClip::Synthesize("pop");
    auto& coin = world.CreateObject("Coin", &object.transform()).AddComponent<AudioSource>();
    coin.clip = AudioClip::Synthesize("coin");
    manager.CollectCoin = &coin;
    auto& trash = world.CreateObject("Trash", &object.transform()).AddComponent<AudioSource>();
    trash.clip = AudioClip::Synthesize("trash");
    manager.CleanTrash = &trash;
    return manager;
  }
  AudioManager& MakeManager(const std::vector<Remote>& remote = {}) {
    return MakeManager(world, remote);
  }

  void Frame() { world.RunFrame(platform::Time::kFixedStep); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  static int Count(const char* clip) { return AudioDevice::Instance().CountPlayed(clip); }
  static int Pops() {
    const auto& events = Haptics::Events();
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const HapticEvent& e) {
      return e.kind == HapticEvent::Kind::Emphasis;
    }));
  }

  platform::World world;
};

TEST_F(AudioManagerTest, RemoteSpacingsLimitEachSoundOverASecondOfCallsEveryFrame) {
  struct Case {
    const char* popAudio;
    const char* popHaptic;
    const char* coin;
    int paperSounds, hapticPops, coinSounds;
  };
  // Frames are 1/60 s; a timer must pass its spacing, so 0.04 s takes 3 frames, 0.07 s 5 and
  // 0.09 s 6; a spacing of 0 lets one through per frame.
  const Case cases[] = {
      {"0.04", "0.09", "0.07", 20, 10, 12},
      {"0", "0", "0", 60, 60, 60},
      {"0.95", "2", "0.55", 1, 0, 1},
  };
  for (const Case& c : cases) {
    AudioDevice::Instance().ClearRecord();
    Haptics::ResetForTesting();
    platform::World scene;
    AudioManager& manager = MakeManager(
        scene,
        {{"PopAudioTime", c.popAudio}, {"PopHapticTime", c.popHaptic}, {"CoinSoundTime", c.coin}});
    for (int frame = 0; frame < 60; ++frame) {
      scene.RunFrame(platform::Time::kFixedStep);
      manager.PopSound();
      manager.CollectCoinSound();
    }
    const std::string row = std::string(c.popAudio) + " / " + c.popHaptic + " / " + c.coin;
    EXPECT_EQ(Count("pop"), c.paperSounds) << row;
    EXPECT_EQ(Pops(), c.hapticPops) << row;
    EXPECT_EQ(Count("coin"), c.coinSounds) << row;
  }
}

TEST_F(AudioManagerTest, DefaultSpacingsHoldHoweverFastTheCallsCome) {
  AudioManager& manager = MakeManager();
  EXPECT_FLOAT_EQ(manager.PopAudioTime, 0.05f);
  EXPECT_FLOAT_EQ(manager.PopHapticTime, 0.1f);
  EXPECT_FLOAT_EQ(manager.CoinSoundTime, 0.05f);

  std::vector<double> hapticTimes;
  for (int frame = 0; frame < 120; ++frame) {
    Frame();
    const size_t before = Haptics::Events().size();
    for (int call = 0; call < 5; ++call) manager.PopSound();
    if (Haptics::Events().size() > before) hapticTimes.push_back(world.time().time);
    EXPECT_LE(Haptics::Events().size(), before + 1);
  }
  std::vector<double> paperTimes;
  for (const auto& played : AudioDevice::Instance().Played())
    if (played.clip == "pop") paperTimes.push_back(played.time);

  // Never closer than the spacing, and never stuck: at least one per spacing plus a frame.
  ASSERT_GE(paperTimes.size(), 120u / 4);
  ASSERT_GE(hapticTimes.size(), 120u / 7);
  for (size_t i = 1; i < paperTimes.size(); ++i)
    EXPECT_GE(paperTimes[i] - paperTimes[i - 1], 0.05 - 1e-6) << "paper sound " << i;
  for (size_t i = 1; i < hapticTimes.size(); ++i)
    EXPECT_GE(hapticTimes[i] - hapticTimes[i - 1], 0.1 - 1e-6) << "haptic pop " << i;
  // The first of each comes only after its spacing from the start of the scene.
  EXPECT_GE(paperTimes.front(), 0.05 - 1e-6);
  EXPECT_GE(hapticTimes.front(), 0.1 - 1e-6);
}

TEST_F(AudioManagerTest, PrinterPrintingInTwoFramesGivesOneSoundAndOnePop) {
  AudioManager& manager = MakeManager();
  Frames(30);  // the timers have grown past their spacings
  manager.PopSound();
  Frame();
  manager.PopSound();
  EXPECT_EQ(Count("pop"), 1);
  EXPECT_EQ(Pops(), 1);
}

TEST_F(AudioManagerTest, PaperSoundKeepsTheCallersPitchAndThePopUsesItsRemoteStrength) {
  AudioManager& manager = MakeManager({{"popHapticIntensityDRD", "0.6"},
                                       {"popHapticSharpnesDRD", "0.4"},
                                       {"popHapticIntensityIOS", "0.3"},
                                       {"popHapticSharpnesIOS", "0.9"}});
  Frames(10);
  manager.AudioSource->pitch = 0.85f;
  manager.PopSound();
  ASSERT_EQ(Count("pop"), 1);
  EXPECT_FLOAT_EQ(AudioDevice::Instance().Played().back().pitch, 0.85f);
  ASSERT_EQ(Pops(), 1);
  EXPECT_FLOAT_EQ(Haptics::Events().back().intensity, 0.6f);
  EXPECT_FLOAT_EQ(Haptics::Events().back().sharpness, 0.4f);
  EXPECT_FLOAT_EQ(manager.popHapticIntensityFirstPlatform(), 0.3f);  // read and kept
  EXPECT_FLOAT_EQ(manager.popHapticSharpnessFirstPlatform(), 0.9f);
}

TEST_F(AudioManagerTest, ConstructorStrengthHoldsUntilCreationReadsTheRemoteValues) {
  AudioManager loose;  // never attached: no creation step ran
  EXPECT_FLOAT_EQ(loose.popHapticIntensity(), 1.0f);
  EXPECT_FLOAT_EQ(loose.popHapticSharpness(), 0.25f);
  EXPECT_FLOAT_EQ(loose.popHapticIntensityFirstPlatform(), 1.0f);
  EXPECT_FLOAT_EQ(loose.popHapticSharpnessFirstPlatform(), 0.25f);
}

TEST_F(AudioManagerTest, HapticsSwitchedOffStillLeavesThePaperSound) {
  auto& settings = world.CreateObject("Settings").AddComponent<Settings>();
  settings.settings.haptic = false;
  AudioManager& manager = MakeManager();
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
    manager.PopSound();
  }
  EXPECT_EQ(Pops(), 0);
  EXPECT_GT(Count("pop"), 0);
  // The haptic timer was left to grow: switching back on gives a pop at the next call.
  settings.settings.haptic = true;
  manager.PopSound();
  EXPECT_EQ(Pops(), 1);
}

TEST_F(AudioManagerTest, TenCoinsInOneFramePlayOneSoundAndOnePulse) {
  auto& ui = world.CreateObject("UI").AddComponent<UIManager>();
  auto& icon = world.CreateObject("Coin Icon").AddComponent<platform::UIImage>();
  ui.CurrenctCoin = &icon;
  AudioManager& manager = MakeManager();
  Frames(10);
  for (int coin = 0; coin < 10; ++coin) manager.CollectCoinSound();
  EXPECT_EQ(Count("coin"), 1);

  float largest = 1.0f;
  for (int frame = 0; frame < 20; ++frame) {
    Frame();
    largest = std::max(largest, icon.transform().localScale().x);
  }
  EXPECT_NEAR(largest, 1.0f + 1.0f / 6.0f, 0.02f);         // one pulse, not ten stacked
  EXPECT_FLOAT_EQ(icon.transform().localScale().x, 1.0f);  // and back to rest
}

TEST_F(AudioManagerTest, EmptyingSoundIsNotRateLimited) {
  AudioManager& manager = MakeManager();
  manager.CleanTrashSound();
  manager.CleanTrashSound();
  Frame();
  manager.CleanTrashSound();
  EXPECT_EQ(Count("trash"), 3);
}

TEST_F(AudioManagerTest, MissingSourcesOrInterfaceAreSkippedQuietly) {
  auto& manager = world.CreateObject("Bare").AddComponent<AudioManager>();
  Frames(10);
  manager.PopSound();
  manager.CollectCoinSound();
  manager.CleanTrashSound();
  EXPECT_TRUE(AudioDevice::Instance().Played().empty());
  EXPECT_EQ(Pops(), 1);  // the haptic pop needs no source
}

TEST_F(AudioManagerTest, SecondManagerRemovesItselfAndTheFirstKeepsTheInstance) {
  AudioManager& first = MakeManager();
  auto& secondObject = world.CreateObject("Audio 2");
  secondObject.AddComponent<AudioManager>();
  Frame();
  EXPECT_EQ(AudioManager::instance.get(), &first);
  EXPECT_EQ(secondObject.GetComponent<AudioManager>(), nullptr);
  EXPECT_TRUE(secondObject.IsAlive());  // only the component goes
  world.Destroy(first.gameObject());
  Frame();
  EXPECT_FALSE(AudioManager::instance);
}

// ---- Footsteps ------------------------------------------------------------------------------

TEST_F(AudioManagerTest, FootstepsAlternateWhileRunningAtTheirOwnPitchWithVariation) {
  platform::random::Seed(7);
  platform::GameObject& character = world.CreateObject("Character");
  auto& animator = character.AddComponent<platform::Animator>();
  auto& left = character.AddComponent<AudioSource>();
  auto& right = character.AddComponent<AudioSource>();
  left.pitch = 1.0f;
  right.pitch = 1.3f;
  platform::GameObject& feet = world.CreateObject("Feet", &character.transform());
  auto& steps = feet.AddComponent<FootStep>();
  steps.LeftSource = &left;
  steps.RightSOurce = &right;
  steps.Left = AudioClip::Synthesize("step");
  steps.Right = AudioClip::Synthesize("step");
  steps.StepInterval = 0.25f;

  Frames(30);  // standing: no steps
  EXPECT_EQ(Count("step"), 0);
  animator.SetBool("Run", true);
  Frames(60);  // one second of running: 0.125 s to the first step, then every 0.25 s
  animator.SetBool("Run", false);
  Frames(60);

  std::vector<platform::PlayedSound> played(AudioDevice::Instance().Played().begin(),
                                            AudioDevice::Instance().Played().end());
  ASSERT_EQ(played.size(), 4u);
  for (size_t i = 0; i < played.size(); ++i) {
    const float base = i % 2 == 0 ? 1.0f : 1.3f;  // left foot first
    EXPECT_GE(played[i].pitch, base - 0.1f - 1e-6f) << "step " << i;
    EXPECT_LE(played[i].pitch, base + 0.1f + 1e-6f) << "step " << i;
  }
  EXPECT_NE(played[0].pitch, played[2].pitch);  // varied from step to step
  // The variation is around the pitch at start, not around the last step's pitch.
  for (int i = 0; i < 50; ++i) steps.LeftStep();
  EXPECT_GE(left.pitch, 0.9f - 1e-6f);
  EXPECT_LE(left.pitch, 1.1f + 1e-6f);
}

}  // namespace
