// Audio and haptics of the engine layer: the synthesized clips (length, bounds, no clicks, the
// character of each), sources and what the device records of them, the plugged-in output, and
// the haptic facility's switch, readiness and record.
#include "platform/audio/audio.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

using platform::AudioClip;
using platform::AudioDevice;
using platform::AudioListener;
using platform::AudioSource;
using platform::HapticEvent;
using platform::HapticPreset;
using platform::Haptics;
using platform::RumblePattern;
using platform::RumbleSequencer;
using platform::RumbleStep;

// Sign changes per second between two times: the fundamental of a clean tone.
float CrossingRate(const AudioClip& clip, float from, float to) {
  // The times become sample indexes by truncation, so the window must lie inside the clip; nothing
  // here checks end against the sample count.
  const auto begin = static_cast<size_t>(from * clip.sampleRate);
  const auto end = static_cast<size_t>(to * clip.sampleRate);
  int crossings = 0;
  // Starts one past begin because each step compares a sample with the one before it. Zero counts
  // as positive, so resting on zero adds no crossings.
  for (size_t i = begin + 1; i < end; ++i)
    if ((clip.samples[i - 1] < 0.0f) != (clip.samples[i] < 0.0f)) ++crossings;
  // A tone changes sign twice per cycle, hence the division by 2. Over 0.065 s, 128 crossings give
  // 128 / 2 / 0.065, about 985 Hz; one crossing more or less moves that by about 8 Hz, so short
  // windows need wide tolerances.
  return static_cast<float>(crossings) / 2.0f / (to - from);
}

// ---- Synthesized clips ----------------------------------------------------------------------

TEST(SynthesizedClips, HaveTheirLengthStayInRangeAndStartAndEndAtRest) {
  struct Case {
    const char* name;
    float seconds;
  };
  // The lengths are part of the contract: the sample count below is derived from them, so a clip
  // whose duration is retuned needs its row changed too.
  const Case cases[] = {
      {"pop", 0.09f}, {"coin", 0.30f}, {"trash", 0.35f}, {"step", 0.08f}, {"step2", 0.08f}};
  for (const Case& c : cases) {
    auto clip = AudioClip::Synthesize(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, AudioClip::kSampleRate);
    // Rounds instead of truncating, since the float product can land just under a whole number:
    // 0.09 s is 3969 samples, and truncation could ask for 3968.
    EXPECT_EQ(clip->samples.size(), static_cast<size_t>(std::lround(c.seconds * 44100.0f)))
        << c.name;
    EXPECT_NEAR(clip->length(), c.seconds, 1e-4f) << c.name;
    float peak = 0.0f;
    double energy = 0.0;
    for (float s : clip->samples) {
      ASSERT_TRUE(std::isfinite(s)) << c.name;
      ASSERT_GE(s, -1.0f) << c.name;
      ASSERT_LE(s, 1.0f) << c.name;
      peak = std::max(peak, std::fabs(s));
      // Summed in double so that thousands of small squares don't lose precision. The root of the
      // mean is checked below: a single loud sample would pass the peak test but not this one.
      energy += static_cast<double>(s) * s;
    }
    EXPECT_GT(peak, 0.3f) << c.name << " is audible";
    EXPECT_LT(peak, 0.9f) << c.name << " leaves headroom for sounds that overlap";
    EXPECT_GT(std::sqrt(energy / clip->samples.size()), 0.02) << c.name << " is not a lone spike";
    EXPECT_LT(std::fabs(clip->samples.front()), 0.05f) << c.name << " starts without a click";
    // The last sample must be exactly zero, and the one before it nearly so. Together they show a
    // fade to silence, where a clip merely cut off with a final zero would still click.
    EXPECT_EQ(clip->samples.back(), 0.0f) << c.name << " ends at rest";
    EXPECT_LT(std::fabs(clip->samples[clip->samples.size() - 2]), 0.01f) << c.name;
  }
}

// Compares the pointers, not the samples: asking twice for one name must give the same clip
// object, and another name a different one.
TEST(SynthesizedClips, AreMadeOnceAndShared) {
  auto first = AudioClip::Synthesize("coin");
  auto second = AudioClip::Synthesize("coin");
  EXPECT_EQ(first, second);
  EXPECT_NE(AudioClip::Synthesize("pop"), first);
}

// The capture has to exist before the call, since it records only what is logged while it is
// alive.
TEST(SynthesizedClips, UnknownNameGivesNoClipAndAnErrorLine) {
  platform::LogCapture log;
  EXPECT_EQ(AudioClip::Synthesize("trumpet"), nullptr);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "trumpet"));
}

TEST(SynthesizedClips, CoinRisesToItsSecondToneAndPopSlidesDown) {
  auto coin = AudioClip::Synthesize("coin");
  // The two windows leave out the attack and the change between the tones, which would blur the
  // rate. One crossing is worth about 8 Hz in the first window and 5 Hz in the second, well inside
  // the 40 Hz tolerance.
  const float firstTone = CrossingRate(*coin, 0.005f, 0.07f);
  const float secondTone = CrossingRate(*coin, 0.10f, 0.20f);
  EXPECT_NEAR(firstTone, 988.0f, 40.0f);
  EXPECT_NEAR(secondTone, 1318.0f, 40.0f);

  auto pop = AudioClip::Synthesize("pop");
  // In a window of 0.01 s one crossing is worth 50 Hz, so the margin of 100 Hz stands for two
  // crossings. A pop of constant pitch can't pass by a rounding of the count alone.
  EXPECT_GT(CrossingRate(*pop, 0.0f, 0.01f), CrossingRate(*pop, 0.04f, 0.08f) + 100.0f);
}

TEST(SynthesizedClips, TrashRustlesThenLandsWithALowThud) {
  auto trash = AudioClip::Synthesize("trash");
  // Noise changes sign far more often than a low tone. More than 1000 Hz over 0.16 s means over
  // 320 crossings, while the thud may have fewer than 60 in its 0.1 s.
  EXPECT_GT(CrossingRate(*trash, 0.02f, 0.18f), 1000.0f) << "a noisy rustle first";
  EXPECT_LT(CrossingRate(*trash, 0.23f, 0.33f), 300.0f) << "then a low thud";
}

TEST(SynthesizedClips, TheTwoFootstepsAreDifferentLowThumps) {
  auto left = AudioClip::Synthesize("step");
  auto right = AudioClip::Synthesize("step2");
  // Stops the test on unequal lengths, because the loop below indexes both clips with one counter.
  ASSERT_EQ(left->samples.size(), right->samples.size());
  float difference = 0.0f;
  for (size_t i = 0; i < left->samples.size(); ++i)
    difference = std::max(difference, std::fabs(left->samples[i] - right->samples[i]));
  // The largest gap between samples at the same position; one clear difference is enough to tell
  // the clips apart.
  EXPECT_GT(difference, 0.1f) << "a run must not sound like one clip looped";
  // The window skips the first 15 ms and the end of the clip. It is 0.055 s long, so one crossing
  // is worth about 9 Hz.
  const float leftPitch = CrossingRate(*left, 0.015f, 0.07f);
  const float rightPitch = CrossingRate(*right, 0.015f, 0.07f);
  EXPECT_LT(leftPitch, 250.0f);
  EXPECT_LT(rightPitch, 250.0f);
  EXPECT_GT(rightPitch, leftPitch) << "the right foot lands a little higher";
}

TEST(SynthesizedClips, SixteenBitSamplesAreRoundedClampedAndSafe) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // The scale is 32767 on both sides, so -1 gives -32767 and not -32768. Halves show the rounding:
  // 0.5 * 32767 = 16383.5 becomes 16384, and -0.25 gives -8191.75, so -8192. Finite values out of
  // range are clamped, but NaN and infinity turn into silence.
  const Case cases[] = {{0.0f, 0},       {1.0f, 32767},   {-1.0f, -32767},
                        {0.5f, 16384},   {-0.25f, -8192}, {3.0f, 32767},
                        {-7.0f, -32767}, {NAN, 0},        {INFINITY, 0}};
  AudioClip clip;
  for (const Case& c : cases) clip.samples.push_back(c.in);
  const std::vector<std::int16_t> pcm = clip.Pcm16();
  // Must hold before the loop, which uses the index of a sample to look up its case.
  ASSERT_EQ(pcm.size(), std::size(cases));
  for (size_t i = 0; i < pcm.size(); ++i) EXPECT_EQ(pcm[i], cases[i].out) << cases[i].in;
}

// ---- Voice pool -----------------------------------------------------------------------------

class VoicePoolTest : public ::testing::Test {
 protected:
  // A slot sounds until the test says it ended.
  int Play(int voice, bool oneShot) {
    // Acquire runs before the slot is marked, so it sees whether the previous sound in that slot
    // is still going. Marking first would hide a finished slot.
    const int slot = pool.Acquire(voice, oneShot, busyTest);
    busy[static_cast<size_t>(slot)] = true;
    return slot;
  }

  platform::AudioVoicePool pool{3};
  // One flag per slot of the pool; the size must match the pool's, as both Play and busyTest index
  // it by slot.
  std::vector<bool> busy = std::vector<bool>(3, false);
  // Reads the flags at the moment the pool asks, so a test ends a sound just by clearing its flag.
  // The cast turns the proxy that vector<bool> returns into a plain bool.
  platform::AudioVoicePool::BusyTest busyTest = [this](int slot) {
    return static_cast<bool>(busy[static_cast<size_t>(slot)]);
  };
};

TEST_F(VoicePoolTest, FreeSlotsFirstThenFinishedOnes) {
  EXPECT_EQ(Play(1, true), 0);
  EXPECT_EQ(Play(2, false), 1);
  busy[0] = false;  // voice 1 ended on its own
  // Slot 2 has never been used, yet slot 0 is chosen: a slot whose sound has ended is as good as a
  // free one, and the lower index comes first.
  EXPECT_EQ(Play(3, true), 0);
  // Handing the slot to voice 3 drops voice 1 from the pool, so a later lookup of the old voice
  // can't reach the new sound.
  EXPECT_EQ(pool.Find(1), -1);
  EXPECT_EQ(pool.Find(3), 0);
  EXPECT_EQ(Play(4, true), 2);
}

// All three slots stay busy throughout, so each play after the third has to take a slot from a
// sounding voice.
TEST_F(VoicePoolTest, FullPoolStealsTheOldestOneShotAndSparesLoops) {
  Play(1, false);  // the oldest, but a loop
  Play(2, true);
  Play(3, true);
  EXPECT_EQ(Play(4, true), 1) << "voice 2 was the oldest one-shot";
  EXPECT_EQ(Play(5, true), 2) << "then voice 3";
  // Age follows the voice and not the slot: slot 1 was refilled by voice 4 before slot 2 was
  // refilled by voice 5, so slot 1 is up again.
  EXPECT_EQ(Play(6, true), 1) << "voice 4 is now the oldest one-shot";
  EXPECT_EQ(pool.Find(1), 0);
  EXPECT_EQ(pool.voiceAt(0), 1);
}

// With no one-shot to take, a loop has to go; a new sound is never refused. Voice 1 in slot 0 is
// the oldest, then voice 2 in slot 1.
TEST_F(VoicePoolTest, PoolOfLoopsGivesUpItsOldest) {
  Play(1, false);
  Play(2, false);
  Play(3, false);
  EXPECT_EQ(Play(4, false), 0);
  EXPECT_EQ(Play(5, false), 1);
}

TEST_F(VoicePoolTest, ReleaseAndReleaseFinishedFreeSlots) {
  Play(1, true);
  Play(2, true);
  Play(3, false);
  // Release takes a slot, not a voice, hence the lookup first. Its busy flag stays set on purpose,
  // to show that a released slot counts as free whatever the busy test says.
  pool.Release(pool.Find(2));
  EXPECT_EQ(pool.voiceAt(1), 0);
  // Find returns -1 for a voice it doesn't hold, so its result can be passed on unchecked. 7 is
  // past the last slot, 2.
  pool.Release(-1);  // unknown voices are ignored
  pool.Release(7);
  busy[0] = false;
  EXPECT_EQ(pool.ReleaseFinished(busyTest), 1) << "only voice 1 ended; slot 1 was already free";
  EXPECT_EQ(pool.Find(1), -1);
  EXPECT_EQ(pool.Find(3), 2);
  // Slot 0 is free by now and free slots report voice 0, so a plain comparison would find one
  // here.
  EXPECT_EQ(pool.Find(0), -1) << "voice 0 is never a voice";
}

// ---- Sources and the device -----------------------------------------------------------------

// Counts what reaches the output behind the device.
class FakeOutput : public platform::AudioOutput {
 public:
  // Held by shared pointer because the device takes ownership of the output; the test keeps its
  // own share and can read the log without reaching into the device.
  struct Log {
    std::vector<std::string> played;
    std::vector<int> stopped;
    int updates = 0;
  };
  explicit FakeOutput(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void Play(const AudioClip& clip, const platform::PlayedSound&) override {
    log_->played.push_back(clip.name);
  }
  void Stop(int voice) override { log_->stopped.push_back(voice); }
  void Update() override { ++log_->updates; }

 private:
  std::shared_ptr<Log> log_;
};

class AudioSourceTest : public ::testing::Test {
 protected:
  // The device is one instance for the whole process, so it is reset before and after each test;
  // otherwise plays and outputs of one test would show up in the next.
  AudioSourceTest() : source(world.CreateObject("Speaker").AddComponent<AudioSource>()) {
    AudioDevice::Instance().ResetForTesting();
  }
  ~AudioSourceTest() override { AudioDevice::Instance().ResetForTesting(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.RunFrame(platform::Time::kFixedStep);
  }

  // Must be declared before source: members are initialized in this order, and source refers to a
  // component that the world creates and owns.
  platform::World world;
  AudioSource& source;
};

TEST_F(AudioSourceTest, EveryPlayIsRecordedWithClipPitchVolumeAndGameTime) {
  // Thirty fixed steps, so the plays below carry a time that differs from the zero a forgotten
  // stamp would show.
  Frames(30);  // half a second of game time
  source.pitch = 0.85f;
  source.volume = 0.5f;
  source.PlayOneShot(AudioClip::Synthesize("pop"));
  // The scale given here multiplies the source's own volume: 0.5 * 0.5 = 0.25 in the record.
  source.PlayOneShot(AudioClip::Synthesize("coin"), 0.5f);
  // Muted only after two plays. Each record keeps the listener volume of its own moment, so the
  // second play stays audible at 0.25 while the third gets 0.
  AudioListener::volume = 0.0f;
  source.clip = AudioClip::Synthesize("trash");
  // Unlike PlayOneShot, this plays the source's own clip and is recorded with oneShot false.
  source.Play();

  const auto& played = AudioDevice::Instance().Played();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].clip, "pop");
  EXPECT_FLOAT_EQ(played[0].pitch, 0.85f);
  EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
  EXPECT_NEAR(played[0].time, 0.5, 1e-4);
  EXPECT_TRUE(played[0].oneShot);
  EXPECT_FLOAT_EQ(played[1].volume, 0.25f);
  EXPECT_FLOAT_EQ(played[1].audibleVolume(), 0.25f);
  EXPECT_EQ(played[2].clip, "trash");
  EXPECT_FALSE(played[2].oneShot);
  EXPECT_FLOAT_EQ(played[2].listenerVolume, 0.0f);
  EXPECT_FLOAT_EQ(played[2].audibleVolume(), 0.0f);  // the muted listener hears nothing
  EXPECT_EQ(AudioDevice::Instance().CountPlayed("pop"), 1);
}

// The record keeps the most recent plays, oldest first: once full, each new play takes the
// oldest one's place.
TEST(PlayedRecord, KeepsTheMostRecentPlaysOldestFirst) {
  // A capacity of three and seven plays, so that the oldest entry is replaced several times over
  // and not just once.
  platform::PlayedRecord record(3);
  auto play = [&](int voice) {
    platform::PlayedSound sound;
    sound.voice = voice;
    record.push_back(sound);
  };
  // Collects through the record's iterators, so the order checked is the one that callers see when
  // they loop over it.
  auto voices = [&] {
    std::vector<int> out;
    for (const platform::PlayedSound& sound : record) out.push_back(sound.voice);
    return out;
  };
  // Row i is the expected content after i + 1 plays: up to three the record grows, and from the
  // fourth on the lowest number drops out as the new one joins the end.
  const std::vector<std::vector<int>> after = {{1},       {1, 2},    {1, 2, 3}, {2, 3, 4},
                                               {3, 4, 5}, {4, 5, 6}, {5, 6, 7}};
  for (size_t i = 0; i < after.size(); ++i) {
    play(int(i) + 1);
    EXPECT_EQ(voices(), after[i]) << "after " << i + 1 << " plays";
    EXPECT_EQ(record.back().voice, int(i) + 1);
  }
  // Cleared while full and after replacements, to show that no old position is left over: the next
  // play stands alone and comes first.
  record.clear();
  EXPECT_TRUE(record.empty());
  play(8);
  EXPECT_EQ(voices(), std::vector<int>{8});
}

TEST_F(AudioSourceTest, InactiveSourceOrMissingClipPlaysNothing) {
  source.PlayOneShot(nullptr);
  source.Play();  // no clip set
  // Only the component is off here, while its object is active; further down it is the other way
  // round. Either one is enough to keep the source silent.
  source.SetEnabled(false);
  source.PlayOneShot(AudioClip::Synthesize("pop"));
  source.SetEnabled(true);
  source.gameObject().SetActive(false);
  source.clip = AudioClip::Synthesize("step");
  source.Play();
  // Ignored plays don't even reach the record, so a count of plays holds only sounds that were
  // really started.
  EXPECT_TRUE(AudioDevice::Instance().Played().empty());
}

TEST_F(AudioSourceTest, PlayLastsTheClipsLengthAtItsPitchAndStopEndsIt) {
  source.clip = AudioClip::Synthesize("trash");  // 0.35 s; at pitch 2 it takes 0.175 s
  source.pitch = 2.0f;
  source.Play();
  EXPECT_TRUE(source.isPlaying());
  Frames(9);  // 0.15 s
  EXPECT_TRUE(source.isPlaying());
  // Twelve frames in all, past the 0.175 s. The frames on both sides of the end pin the length to
  // between 0.15 and 0.2 s; without the pitch the clip would still be playing.
  Frames(3);  // 0.2 s
  EXPECT_FALSE(source.isPlaying());

  source.loop = true;
  source.Play();
  // A full second, several times the clip's 0.175 s, so only looping can keep it playing.
  Frames(60);
  EXPECT_TRUE(source.isPlaying());
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, OutputBehindTheDeviceHearsPlaysAndStops) {
  auto log = std::make_shared<FakeOutput::Log>();
  // Ownership of the output moves to the device; from here on the test sees it only through log.
  AudioDevice::Instance().SetOutput(std::make_unique<FakeOutput>(log));
  source.clip = AudioClip::Synthesize("coin");
  source.Play();
  // Read before the one-shot is played, because back() is the newest play and would then name the
  // wrong voice.
  const int voice = AudioDevice::Instance().Played().back().voice;
  source.PlayOneShot(AudioClip::Synthesize("pop"));
  source.gameObject().SetActive(false);  // a disabled source stops what it plays
  EXPECT_EQ(log->played, (std::vector<std::string>{"coin", "pop"}));
  // Only the voice started by Play is stopped; the one-shot is not reported to Stop.
  EXPECT_EQ(log->stopped, std::vector<int>{voice});
  EXPECT_EQ(AudioDevice::Instance().Played().size(), 2u);  // recorded too
  AudioDevice::Instance().Update();
  EXPECT_EQ(log->updates, 1) << "the host's frame update reaches the output";
}

// ---- Haptics --------------------------------------------------------------------------------

class FakeHaptics : public platform::HapticOutput {
 public:
  // The counter is shared because the output itself is handed over to Haptics, while the test
  // still has to read the count.
  explicit FakeHaptics(std::shared_ptr<int> played) : played_(std::move(played)) {}
  void PlayPreset(HapticPreset) override { ++*played_; }
  void PlayEmphasis(float, float) override { ++*played_; }

 private:
  std::shared_ptr<int> played_;
};

class HapticsTest : public ::testing::Test {
 protected:
  // The haptic state is static and outlives each test, so the switch, the output and the record
  // are reset on both sides.
  HapticsTest() { Haptics::ResetForTesting(); }
  ~HapticsTest() override { Haptics::ResetForTesting(); }
};

TEST_F(HapticsTest, SwitchAndReleaseDecideWhatIsFeltAndEverythingIsRecorded) {
  auto played = std::make_shared<int>(0);
  Haptics::SetOutput(std::make_unique<FakeHaptics>(played));

  // Neither Initialize nor SetHapticsEnabled has been called yet, and still this is felt: after a
  // reset haptics are ready and switched on.
  Haptics::PlayPreset(HapticPreset::Success);
  Haptics::SetHapticsEnabled(false);
  Haptics::Emphasis(1.0f, 0.25f);
  Haptics::PlayPreset(HapticPreset::Failure);
  Haptics::SetHapticsEnabled(true);
  // The switch is on again by now, so it is the release alone that keeps the next preset from
  // being felt.
  Haptics::Release();
  Haptics::PlayPreset(HapticPreset::LightImpact);
  Haptics::Initialize();
  Haptics::Emphasis(2.0f, -1.0f);

  using Kind = HapticEvent::Kind;
  struct Expected {
    Kind kind;
    bool felt;
  };
  // One row per call above, in order. Control calls are recorded as well but are never felt, and
  // the two taps made while switched off or released stand in the record as not felt.
  const Expected expected[] = {
      {Kind::Preset, true},  {Kind::SetEnabled, false}, {Kind::Emphasis, false},
      {Kind::Preset, false}, {Kind::SetEnabled, false}, {Kind::Release, false},
      {Kind::Preset, false}, {Kind::Initialize, false}, {Kind::Emphasis, true},
  };
  const auto& events = Haptics::Events();
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << "call " << i;
    EXPECT_EQ(events[i].felt, expected[i].felt) << "call " << i;
  }
  EXPECT_EQ(events[0].preset, HapticPreset::Success);
  EXPECT_FALSE(events[1].enabled);
  EXPECT_FLOAT_EQ(events[2].intensity, 1.0f);
  EXPECT_FLOAT_EQ(events[2].sharpness, 0.25f);
  // Event 8 was called with 2 and -1, and the record holds the values after clamping, 1 and 0.
  EXPECT_FLOAT_EQ(events[8].intensity, 1.0f);  // clamped to 0..1
  EXPECT_FLOAT_EQ(events[8].sharpness, 0.0f);
  // Events 0 and 8, the first preset and the last emphasis.
  EXPECT_EQ(Haptics::FeltCount(), 2);
  EXPECT_EQ(*played, 2);  // only what was felt reached the device
  EXPECT_TRUE(Haptics::HapticsEnabled());
  EXPECT_TRUE(Haptics::IsInitialized());
}

TEST_F(HapticsTest, FrameUpdateReachesTheOutput) {
  struct CountingHaptics : platform::HapticOutput {
    // The parameter has the member's name: inside the parentheses the name means the parameter, so
    // this moves the argument into the member.
    explicit CountingHaptics(std::shared_ptr<int> updates) : updates(std::move(updates)) {}
    void PlayPreset(HapticPreset) override {}
    void PlayEmphasis(float, float) override {}
    void Update() override { ++*updates; }
    std::shared_ptr<int> updates;
  };
  Haptics::Update();  // no output yet: nothing to do, nothing breaks
  auto updates = std::make_shared<int>(0);
  Haptics::SetOutput(std::make_unique<CountingHaptics>(updates));
  Haptics::Update();
  Haptics::Update();
  EXPECT_EQ(*updates, 2);
}

// ---- Gamepad rumble -------------------------------------------------------------------------

// Milliseconds with a motor running, and the number of separate taps.
struct Felt {
  int buzzing = 0;
  int taps = 0;
};
// Both motors count as one: a step is on if either runs. Neighbouring on steps are one tap, and
// only a pause between them starts another.
Felt Feel(const RumblePattern& pattern) {
  Felt felt;
  // Starts as off, so that a pattern that begins with a running motor has its first tap counted.
  bool wasOn = false;
  for (const RumbleStep& step : pattern.steps) {
    const bool on = step.low > 0.0f || step.high > 0.0f;
    if (on) felt.buzzing += step.milliseconds;
    if (on && !wasOn) ++felt.taps;
    wasOn = on;
  }
  return felt;
}

// A motor that is only on or off (a phone's vibrator) gets alternating on/off times: strength
// is lost, steps of one kind join, the list starts with on time and ends on it.
TEST(RumblePatterns, OnOffTimesForAVibratorJoinStepsAndStartAndEndOnTime) {
  struct Case {
    const char* name;
    std::vector<RumbleStep> steps;
    std::vector<int> times;
  };
  // Even positions are on times, odd ones off times, which is why a leading pause needs a 0 in
  // front: {0, 20, 50}. In the joined case 10 + 15 = 25 on, 5 + 5 = 10 off, then 20 on, although
  // the on steps differ in strength and motor.
  const Case cases[] = {
      {"one tap", {{0.0f, 0.4f, 30}}, {30}},
      {"two taps", {{0.0f, 0.4f, 30}, {0.0f, 0.0f, 60}, {0.2f, 0.8f, 40}}, {30, 60, 40}},
      {"a pause first", {{0.0f, 0.0f, 20}, {1.0f, 0.0f, 50}}, {0, 20, 50}},
      {"a pause last is dropped", {{0.5f, 0.0f, 50}, {0.0f, 0.0f, 80}}, {50}},
      {"steps of one kind join", {{0.2f, 0.0f, 10}, {0.0f, 0.9f, 15}, {0.0f, 0.0f, 5},
                                  {0.0f, 0.0f, 5}, {1.0f, 1.0f, 20}}, {25, 10, 20}},
      {"empty steps are skipped", {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 30}}, {30}},
      {"only pauses", {{0.0f, 0.0f, 40}}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    RumblePattern pattern;
    pattern.steps = c.steps;
    EXPECT_EQ(pattern.OnOffMilliseconds(), c.times) << c.name;
  }
  const RumblePattern success = RumblePattern::ForPreset(HapticPreset::Success);
  EXPECT_EQ(success.OnOffMilliseconds().size(), 3u) << "two taps and the gap between them";
}

TEST(RumblePatterns, PresetsAreATapTwoTapsAndALongLowBuzz) {
  const RumblePattern light = RumblePattern::ForPreset(HapticPreset::LightImpact);
  const RumblePattern success = RumblePattern::ForPreset(HapticPreset::Success);
  const RumblePattern failure = RumblePattern::ForPreset(HapticPreset::Failure);
  for (const RumblePattern* pattern : {&light, &success, &failure}) {
    for (const RumbleStep& step : pattern->steps) {
      EXPECT_GE(step.low, 0.0f);
      EXPECT_LE(step.low, 1.0f);
      EXPECT_GE(step.high, 0.0f);
      EXPECT_LE(step.high, 1.0f);
      // A step of no length would be dropped from the on/off list and never be felt, so presets
      // may not contain one.
      EXPECT_GT(step.milliseconds, 0);
    }
    EXPECT_LE(pattern->milliseconds(), 400) << "feedback, not an alarm";
  }
  EXPECT_EQ(Feel(light).taps, 1);
  EXPECT_LE(Feel(light).buzzing, 60);
  EXPECT_EQ(Feel(success).taps, 2);
  EXPECT_EQ(Feel(failure).taps, 1);
  // Compares running time and not total length, so the failure buzz can't pass by being padded
  // with pauses.
  EXPECT_GT(Feel(failure).buzzing, 2 * Feel(light).buzzing);
  EXPECT_GT(failure.steps[0].low, failure.steps[0].high) << "a low buzz";
}

TEST(RumblePatterns, EmphasisFollowsIntensityAndSharpness) {
  const RumblePattern dull = RumblePattern::ForEmphasis(1.0f, 0.0f);
  const RumblePattern sharp = RumblePattern::ForEmphasis(1.0f, 1.0f);
  const RumblePattern soft = RumblePattern::ForEmphasis(0.3f, 0.0f);
  // Each emphasis is a single step, which the checks of steps[0] below rely on.
  ASSERT_EQ(dull.steps.size(), 1u);
  ASSERT_EQ(sharp.steps.size(), 1u);
  ASSERT_EQ(soft.steps.size(), 1u);
  EXPECT_GT(dull.steps[0].low, dull.steps[0].high) << "a dull tap is on the heavy motor";
  EXPECT_GT(sharp.steps[0].high, sharp.steps[0].low) << "a sharp one on the light motor";
  EXPECT_LT(sharp.milliseconds(), dull.milliseconds());
  // Intensity scales both motors by the same factor, so the balance between them depends on
  // sharpness alone.
  EXPECT_NEAR(soft.steps[0].low, 0.3f * dull.steps[0].low, 1e-5f);
  EXPECT_NEAR(soft.steps[0].high, 0.3f * dull.steps[0].high, 1e-5f);
  // No intensity gives an empty pattern, not a silent step; code that reads steps[0] must allow
  // for that.
  EXPECT_TRUE(RumblePattern::ForEmphasis(0.0f, 0.5f).steps.empty());
  const RumblePattern over = RumblePattern::ForEmphasis(5.0f, -2.0f);  // clamped to 1, 0
  EXPECT_FLOAT_EQ(over.steps[0].low, dull.steps[0].low);
  EXPECT_FLOAT_EQ(over.steps[0].high, dull.steps[0].high);
}

TEST(RumbleSequencerTest, HandsOutEachStepOnceWithTheTimeLeftOfIt) {
  const RumblePattern pattern{{{0.2f, 0.8f, 40}, {0.0f, 0.0f, 60}, {0.5f, 1.0f, 50}}};
  RumbleSequencer sequencer;
  EXPECT_FALSE(sequencer.Advance(0).has_value()) << "nothing started";
  sequencer.Start(pattern, 1000);

  struct Tick {
    std::uint64_t now;
    int step;  // -1: nothing to send
    int milliseconds;
  };
  // Started at 1000, the steps run 1000 to 1040, 1040 to 1100 and 1100 to 1150. Frames rarely meet
  // these edges: the pause is first seen at 1049, so 1100 - 1049 = 51 ms are left of it.
  // Shortening the late step keeps the third one on time at 1100.
  const Tick ticks[] = {
      {1000, 0, 40}, {1016, -1, 0}, {1033, -1, 0}, {1049, 1, 51},  // the pause, 9 ms late
      {1066, -1, 0}, {1100, 2, 50}, {1140, -1, 0}, {1150, -1, 0},  // the end
  };
  for (const Tick& tick : ticks) {
    const std::optional<RumbleStep> sent = sequencer.Advance(tick.now);
    if (tick.step < 0) {
      EXPECT_FALSE(sent.has_value()) << "at " << tick.now;
      // Leaves before the lookups below, where a step of -1 would index outside the pattern.
      continue;
    }
    ASSERT_TRUE(sent.has_value()) << "at " << tick.now;
    EXPECT_FLOAT_EQ(sent->low, pattern.steps[static_cast<size_t>(tick.step)].low);
    EXPECT_FLOAT_EQ(sent->high, pattern.steps[static_cast<size_t>(tick.step)].high);
    EXPECT_EQ(sent->milliseconds, tick.milliseconds) << "at " << tick.now;
  }
  EXPECT_TRUE(sequencer.Playing(1149));
  // The end is exclusive: at 1000 + 40 + 60 + 50 the pattern is already over.
  EXPECT_FALSE(sequencer.Playing(1150));
}

TEST(RumbleSequencerTest, LateFramesSkipPassedStepsAndStartReplaces) {
  const RumblePattern pattern{{{0.2f, 0.8f, 40}, {0.0f, 0.0f, 60}, {0.5f, 1.0f, 50}}};
  RumbleSequencer sequencer;
  sequencer.Start(pattern, 0);
  ASSERT_TRUE(sequencer.Advance(0).has_value());
  // The third step began at 100 and ends at 150, so 30 ms remain. Skipped steps are not sent late,
  // which would stretch the pattern.
  const auto afterHitch = sequencer.Advance(120);  // the pause went by unseen
  ASSERT_TRUE(afterHitch.has_value());
  EXPECT_FLOAT_EQ(afterHitch->high, 1.0f);
  EXPECT_EQ(afterHitch->milliseconds, 30);
  EXPECT_FALSE(sequencer.Advance(500).has_value()) << "long over";

  sequencer.Start(pattern, 600);
  sequencer.Advance(600);
  // Comes while the old first step still has 30 ms to run. That step is stronger on the high
  // motor, so the low motor leading below can only come from the new pattern.
  sequencer.Start(RumblePattern::ForPreset(HapticPreset::Failure), 610);
  const auto replaced = sequencer.Advance(610);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_GT(replaced->low, replaced->high) << "the new pattern plays from its first step";
  sequencer.Clear();
  EXPECT_FALSE(sequencer.Playing(611));
  EXPECT_FALSE(sequencer.Advance(620).has_value());
}

}  // namespace
