// The OpenAL output heard through OpenAL Soft's loopback device, which mixes into memory: what
// a play sounds like (energy, pitch, gain), the listener's volume followed live, stops, loops,
// the source pool under a flood of sounds, clip buffers, and a machine without a sound card.
#include "platform/openal/openal_output.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

using platform::AudioClip;
using platform::AudioDevice;
using platform::AudioListener;
using platform::PlayedSound;
using platform::openal::OpenAlOutput;

constexpr int kRate = AudioClip::kSampleRate;

double Rms(const std::vector<float>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Upward zero crossings per second: the frequency of a steady tone.
double Frequency(const std::vector<float>& samples) {
  int rises = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) ++rises;
  return rises * static_cast<double>(kRate) / static_cast<double>(samples.size());
}

// A steady tone whose pitch and level are easy to read back from the mix.
AudioClip SteadyTone(float hz, float seconds) {
  AudioClip clip;
  clip.name = "tone";
  const int count = static_cast<int>(seconds * kRate);
  for (int i = 0; i < count; ++i)
    clip.samples.push_back(0.5f * std::sin(6.2831853f * hz * static_cast<float>(i) / kRate));
  return clip;
}

class OpenAlOutputTest : public ::testing::Test {
 protected:
  OpenAlOutputTest() {
    AudioListener::volume = 1.0f;
    output = OpenAlOutput::OpenLoopback();
  }
  ~OpenAlOutputTest() override { AudioListener::volume = 1.0f; }

  void SetUp() override {
    if (!output) GTEST_SKIP() << "this OpenAL library has no loopback device";
  }

  // Plays like the audio device would: each call a new voice.
  int Play(const AudioClip& clip, float pitch = 1.0f, float volume = 1.0f, bool loop = false,
           bool oneShot = true) {
    PlayedSound sound;
    sound.clip = clip.name;
    sound.pitch = pitch;
    sound.volume = volume;
    sound.loop = loop;
    sound.oneShot = oneShot;
    sound.voice = nextVoice++;
    output->Play(clip, sound);
    return sound.voice;
  }
  std::vector<float> Seconds(float seconds) {
    return output->Render(static_cast<int>(seconds * kRate));
  }

  std::unique_ptr<OpenAlOutput> output;
  AudioClip tone = SteadyTone(441.0f, 1.0f);
  int nextVoice = 1;
};

TEST_F(OpenAlOutputTest, SilentUntilAPopPlaysThenAudibleThenSilentAgain) {
  EXPECT_LT(Rms(Seconds(0.05f)), 1e-4);
  auto pop = AudioClip::Synthesize("pop");
  Play(*pop);
  const std::vector<float> heard = Seconds(pop->length());
  EXPECT_GT(Rms(heard), 0.02) << "the pop reached the mix";
  EXPECT_LT(Rms(Seconds(0.05f)), 1e-4) << "and ended with its clip";
}

TEST_F(OpenAlOutputTest, PitchSetsThePlaybackRate) {
  struct Case {
    float pitch;
    double hz;
  };
  const Case cases[] = {{1.0f, 441.0}, {2.0f, 882.0}, {0.5f, 220.5}, {-1.5f, 661.5}};
  for (const Case& c : cases) {
    const int voice = Play(tone, c.pitch);
    Seconds(0.01f);  // past the start
    EXPECT_NEAR(Frequency(Seconds(0.2f)), c.hz, c.hz * 0.03) << "pitch " << c.pitch;
    output->Stop(voice);
    Seconds(0.02f);
  }
}

TEST_F(OpenAlOutputTest, GainFollowsTheSoundsVolumeAndTheListenerLive) {
  const int looping = Play(tone, 1.0f, 1.0f, true, false);
  Seconds(0.02f);
  const double full = Rms(Seconds(0.1f));
  ASSERT_GT(full, 0.05);

  struct Case {
    float listener;
    double share;
  };
  const Case cases[] = {{0.25f, 0.25}, {0.0f, 0.0}, {1.0f, 1.0}};
  for (const Case& c : cases) {
    AudioListener::volume = c.listener;
    output->Update();  // the host's frame: the sound already playing follows the setting
    Seconds(0.03f);    // the mixer fades gain changes in
    EXPECT_NEAR(Rms(Seconds(0.1f)) / full, c.share, 0.05) << "listener " << c.listener;
    EXPECT_FLOAT_EQ(output->listenerGain(), c.listener);
  }

  AudioListener::volume = 1.0f;
  output->Stop(looping);
  Play(tone, 1.0f, 0.5f);
  Seconds(0.02f);
  EXPECT_NEAR(Rms(Seconds(0.1f)) / full, 0.5, 0.05) << "a play at half volume";
}

TEST_F(OpenAlOutputTest, MutedListenerAtPlayTimeHearsNothing) {
  AudioListener::volume = 0.0f;
  Play(tone);
  EXPECT_LT(Rms(Seconds(0.1f)), 1e-4);
}

TEST_F(OpenAlOutputTest, StopSilencesAVoiceAndLoopsOutliveTheirClip) {
  const AudioClip shortTone = SteadyTone(441.0f, 0.1f);
  const int looping = Play(shortTone, 1.0f, 1.0f, true, false);
  Seconds(0.3f);
  EXPECT_GT(Rms(Seconds(0.1f)), 0.05) << "still looping after three lengths";
  output->Stop(looping);
  Seconds(0.02f);
  EXPECT_LT(Rms(Seconds(0.1f)), 1e-4);
  output->Stop(looping);  // a second stop, and unknown voices, are ignored
  output->Stop(9999);
  EXPECT_EQ(output->playingCount(), 0);
}

TEST_F(OpenAlOutputTest, FloodOfOneShotsStealsTheOldestAndSparesTheLoop) {
  const int loop = Play(tone, 1.0f, 1.0f, true, false);
  for (int i = 0; i < OpenAlOutput::kSourceCount + 8; ++i) Play(tone);
  EXPECT_EQ(output->playingCount(), OpenAlOutput::kSourceCount);
  output->Stop(loop);
  EXPECT_EQ(output->playingCount(), OpenAlOutput::kSourceCount - 1)
      << "the loop still held its source through the flood";
  EXPECT_EQ(output->bufferCount(), 1) << "one clip, uploaded once";
}

TEST_F(OpenAlOutputTest, ShortSoundsEndOnTheirOwn) {
  const AudioClip blip = SteadyTone(441.0f, 0.02f);
  for (int i = 0; i < 5; ++i) Play(blip);
  EXPECT_EQ(output->playingCount(), 5);
  Seconds(0.05f);
  output->Update();
  EXPECT_EQ(output->playingCount(), 0);
}

TEST_F(OpenAlOutputTest, EachClipIsUploadedOnceAndAChangedClipAgain) {
  auto pop = AudioClip::Synthesize("pop");
  auto coin = AudioClip::Synthesize("coin");
  Play(*pop);
  Play(*pop);
  Play(*coin);
  EXPECT_EQ(output->bufferCount(), 2);
  Seconds(coin->length());

  // A clip whose samples were replaced must not play its old sound.
  auto clip = std::make_unique<AudioClip>(SteadyTone(441.0f, 0.5f));
  const int first = Play(*clip);
  Seconds(0.02f);
  output->Stop(first);
  clip->samples = SteadyTone(882.0f, 0.5f).samples;
  Play(*clip);
  Seconds(0.01f);
  EXPECT_NEAR(Frequency(Seconds(0.2f)), 882.0, 882.0 * 0.03);
}

TEST_F(OpenAlOutputTest, EmptyClipAndFrozenPitchPlayNothing) {
  AudioClip empty;
  empty.name = "empty";
  Play(empty);
  Play(tone, 0.0f);
  Play(tone, NAN);  // an unreadable pitch plays at the recorded rate
  EXPECT_EQ(output->playingCount(), 1);
}

TEST(OpenAlOutputDevice, AudioSourcesAreHeardThroughTheInstalledOutput) {
  auto loopback = OpenAlOutput::OpenLoopback();
  if (!loopback) GTEST_SKIP() << "this OpenAL library has no loopback device";
  OpenAlOutput* output = loopback.get();
  AudioDevice::Instance().ResetForTesting();
  AudioDevice::Instance().SetOutput(std::move(loopback));
  platform::World world;
  auto& source = world.CreateObject("Speaker").AddComponent<platform::AudioSource>();
  source.PlayOneShot(AudioClip::Synthesize("coin"));
  EXPECT_GT(Rms(output->Render(kRate / 10)), 0.02);
  EXPECT_EQ(AudioDevice::Instance().CountPlayed("coin"), 1);
  AudioDevice::Instance().ResetForTesting();
}

// Whatever the machine has (a sound card, only the null output, or nothing), start-up goes on
// and the device keeps recording what was played.
TEST(OpenAlOutputDevice, InstallingNeverFailsTheGame) {
  AudioDevice::Instance().ResetForTesting();
  platform::LogCapture log;
  platform::openal::InstallOutput();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, "sound"));
  auto pop = AudioClip::Synthesize("pop");
  const int voice = AudioDevice::Instance().Play(*pop, 1.0f, 1.0f, false, true, 0.0);
  AudioDevice::Instance().Update();
  AudioDevice::Instance().Stop(voice);
  EXPECT_EQ(AudioDevice::Instance().CountPlayed("pop"), 1);
  AudioDevice::Instance().ResetForTesting();

  OpenAlOutput output;  // opened or not, every call is safe
  output.Play(*pop, PlayedSound{});
  output.Update();
  output.Stop(1);
  EXPECT_TRUE(output.Render(64).empty()) << "only loopback devices render into memory";
}

}  // namespace
