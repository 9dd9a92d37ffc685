// Audio: the synthesized clips, the device and its record, the listener volume and sources.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace platform {

namespace {

constexpr float kTwoPi = 6.28318530717958647f;
constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);

// Seconds of the linear fade-out every clip ends with, so it stops at rest.
constexpr float kTailFade = 0.004f;

// A rise over `attack` seconds, then an exponential fall with time constant `decay`.
float Envelope(float t, float attack, float decay) {
  if (t < 0.0f) return 0.0f;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Repeatable white noise in [-1, 1]: the clips must not depend on the game's random sequence.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// One-pole low-pass: each call moves the output toward the input by the cutoff's share.
class LowPass {
 public:
  float Step(float x, float cutoffHz) {
    const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
    y_ += a * (x - y_);
    return y_;
  }

 private:
  float y_ = 0.0f;
};

// A sine whose frequency may change from sample to sample, with a share of its third harmonic
// for brightness.
class Tone {
 public:
  float Step(float hz, float third = 0.0f) {
    const float s = std::sin(phase_) + third * std::sin(3.0f * phase_);
    phase_ = std::fmod(phase_ + kTwoPi * hz / kRate, kTwoPi);
    return s;
  }

 private:
  float phase_ = 0.0f;
};

// Fills `seconds` of samples from `sample(t)`, then scales the peak to `peak` and fades the tail.
AudioClip Render(std::string name, float seconds, float peak,
                 const std::function<float(float)>& sample) {
  AudioClip clip;
  clip.name = std::move(name);
  const auto count = static_cast<size_t>(std::lround(seconds * kRate));
  clip.samples.resize(count);
  float loudest = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    clip.samples[i] = sample(static_cast<float>(i) / kRate);
    loudest = std::max(loudest, std::fabs(clip.samples[i]));
  }
  const float gain = loudest > 0.0f ? peak / loudest : 0.0f;
  const auto fade = static_cast<size_t>(kTailFade * kRate);
  for (size_t i = 0; i < count; ++i) {
    float s = clip.samples[i] * gain;
    const size_t left = count - 1 - i;
    if (left < fade) s *= static_cast<float>(left) / static_cast<float>(fade);
    clip.samples[i] = std::clamp(s, -1.0f, 1.0f);
  }
  return clip;
}

// A soft, round blip sliding from about 1250 Hz down to 560 Hz, with a quieter partial an octave
// below for body and a tiny filtered breath at the onset: the "pop" of paper landing. Kept
// gentle because it repeats up to twenty times a second while painting.
AudioClip MakePop() {
  Tone tone;
  Tone body;
  Noise noise(0x9e3779b9u);
  LowPass breath;
  return Render("pop", 0.09f, 0.5f, [=](float t) mutable {
    const float hz = 560.0f + 690.0f * std::exp(-t / 0.011f);
    const float voice = tone.Step(hz, 0.08f) + 0.3f * body.Step(0.5f * hz);
    const float puff = breath.Step(noise.Next(), 2500.0f) * Envelope(t, 0.0005f, 0.003f);
    return voice * Envelope(t, 0.003f, 0.02f) + 0.25f * puff;
  });
}

// A struck bell note: the fundamental with a faster-fading second and third harmonic, so the
// strike is bright and the ring mellows.
float Bell(Tone& fundamental, Tone& octave, float hz, float t, float ring) {
  return fundamental.Step(hz, 0.12f) * Envelope(t, 0.0015f, ring) +
         0.3f * octave.Step(2.0f * hz) * Envelope(t, 0.0015f, 0.3f * ring);
}

// B5 then E6, the first note damped as the second is struck, the second ringing out: a bright
// two-note "ding" of a coin landing in the purse.
AudioClip MakeCoin() {
  Tone first;
  Tone firstOctave;
  Tone second;
  Tone secondOctave;
  constexpr float kSecondAt = 0.075f;
  return Render("coin", 0.30f, 0.55f, [=](float t) mutable {
    float s = Bell(first, firstOctave, 987.77f, t, 0.035f);
    if (t >= kSecondAt) s += Bell(second, secondOctave, 1318.51f, t - kSecondAt, 0.065f);
    return s;
  });
}

// C6, E6 and G6 struck one after another and left to ring together: the bright little fanfare
// of a colour finished.
AudioClip MakeChime() {
  Tone notes[3];
  Tone octaves[3];
  constexpr float kHz[3] = {1046.50f, 1318.51f, 1567.98f};
  constexpr float kGap = 0.07f;
  return Render("chime", 0.7f, 0.5f, [=](float t) mutable {
    float s = 0.0f;
    for (int i = 0; i < 3; ++i)
      if (t >= kGap * static_cast<float>(i))
        s += Bell(notes[i], octaves[i], kHz[i], t - kGap * static_cast<float>(i), 0.22f);
    return s;
  });
}

// A crumpled-paper rustle (band-limited noise whose loudness flickers grain by grain), then a
// soft low thud as the load lands in the bin.
AudioClip MakeTrash() {
  Noise noise(0x7a5b1e57u);
  Noise grains(0x2545f491u);
  LowPass bright;
  LowPass brighter;
  LowPass dull;
  LowPass flicker;
  Tone thud;
  LowPass thudNoise;
  float grain = 1.0f;
  int grainLeft = 0;
  constexpr float kThudAt = 0.2f;
  return Render("trash", 0.35f, 0.6f, [=](float t) mutable {
    if (grainLeft-- <= 0) {  // a new crackle every 5 to 11 ms
      const float r = grains.Next();
      grain = 0.25f + 0.75f * std::fabs(r);
      grainLeft = static_cast<int>((0.008f + 0.003f * r) * kRate);
    }
    const float n = noise.Next();
    const float band = brighter.Step(bright.Step(n, 3500.0f), 3500.0f) - dull.Step(n, 600.0f);
    const float level = flicker.Step(grain, 120.0f);
    // The rustle dies away quickly once the thud lands.
    const float rustleShape =
        Envelope(t, 0.012f, 0.2f) * (t < kThudAt ? 1.0f : std::exp(-(t - kThudAt) / 0.015f));
    float s = 2.6f * band * level * rustleShape;
    if (t >= kThudAt) {
      const float dt = t - kThudAt;
      const float hz = 55.0f + 65.0f * std::exp(-dt / 0.02f);
      s +=
          0.55f * (thud.Step(hz) + 0.5f * thudNoise.Step(n, 350.0f)) * Envelope(dt, 0.002f, 0.035f);
    }
    return s;
  });
}

// A low thump that slides down to its rest pitch with a short scuff of filtered noise on top.
// The two feet differ a little (pitch, length, scuff colour) so a run does not sound looped.
struct StepShape {
  float startHz;
  float restHz;
  float decay;    // seconds, the thump's fall
  float scuffHz;  // the scuff's low-pass cutoff
  float scuff;    // the scuff's share
  std::uint32_t seed;
};

AudioClip MakeStep(std::string name, const StepShape& shape) {
  Tone thump;
  Noise noise(shape.seed);
  LowPass scuff;
  return Render(std::move(name), 0.08f, 0.45f, [=](float t) mutable {
    const float hz = shape.restHz + (shape.startHz - shape.restHz) * std::exp(-t / 0.01f);
    const float body = thump.Step(hz) * Envelope(t, 0.0015f, shape.decay);
    const float grit = scuff.Step(noise.Next(), shape.scuffHz) * Envelope(t, 0.001f, 0.007f);
    return body + shape.scuff * grit;
  });
}

constexpr StepShape kLeftStep{160.0f, 70.0f, 0.018f, 900.0f, 0.3f, 0x51e9u};
constexpr StepShape kRightStep{185.0f, 82.0f, 0.015f, 1500.0f, 0.35f, 0x3c6ef372u};

}  // namespace

float AudioClip::length() const {
  return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                        : 0.0f;
}

std::vector<std::int16_t> AudioClip::Pcm16() const {
  std::vector<std::int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    pcm[i] = static_cast<std::int16_t>(std::lround(s * 32767.0f));
  }
  return pcm;
}

std::shared_ptr<const AudioClip> AudioClip::Synthesize(std::string_view name) {
  static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  AudioClip clip;
  if (name == "pop") {
    clip = MakePop();
  } else if (name == "coin") {
    clip = MakeCoin();
  } else if (name == "trash") {
    clip = MakeTrash();
  } else if (name == "chime") {
    clip = MakeChime();
  } else if (name == "step") {
    clip = MakeStep("step", kLeftStep);
  } else if (name == "step2") {
    clip = MakeStep("step2", kRightStep);
  } else {
    LogError("no synthesized sound named \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto shared = std::make_shared<const AudioClip>(std::move(clip));
  made.emplace(std::string(name), shared);
  return shared;
}

// ---- Device ---------------------------------------------------------------------------------

float AudioListener::volume = 1.0f;

AudioDevice::AudioDevice() : output_(std::make_unique<SilentAudioOutput>()) {}

AudioDevice& AudioDevice::Instance() {
  static AudioDevice device;
  return device;
}

void AudioDevice::SetOutput(std::unique_ptr<AudioOutput> output) {
  output_ = output ? std::move(output) : std::make_unique<SilentAudioOutput>();
}

int AudioDevice::Play(const AudioClip& clip, float pitch, float volume, bool loop, bool oneShot,
                      double gameTime) {
  PlayedSound sound;
  sound.clip = clip.name;
  sound.pitch = pitch;
  sound.volume = std::clamp(volume, 0.0f, 1.0f);
  sound.listenerVolume = std::clamp(AudioListener::volume, 0.0f, 1.0f);
  sound.time = gameTime;
  sound.oneShot = oneShot;
  sound.loop = loop;
  sound.voice = nextVoice_++;
  output_->Play(clip, sound);
  const int voice = sound.voice;
  played_.push_back(std::move(sound));
  return voice;
}

void AudioDevice::Stop(int voice) {
  if (voice != 0) output_->Stop(voice);
}

void AudioDevice::Update() {
  output_->Update();
}

int AudioDevice::CountPlayed(std::string_view clip) const {
  return static_cast<int>(std::count_if(played_.begin(), played_.end(),
                                        [&](const PlayedSound& s) { return s.clip == clip; }));
}

void AudioDevice::ResetForTesting() {
  SetOutput(nullptr);
  played_.clear();
  AudioListener::volume = 1.0f;
}

// ---- Voice pool ------------------------------------------------------------------------------

AudioVoicePool::AudioVoicePool(int slotCount)
    : slots_(static_cast<size_t>(std::max(slotCount, 1))) {}

int AudioVoicePool::Acquire(int voice, bool oneShot, const BusyTest& busy) {
  int chosen = -1;
  for (int i = 0; i < size() && chosen < 0; ++i)
    if (slots_[static_cast<size_t>(i)].voice == 0 || !busy(i)) chosen = i;
  // Every slot sounds: the oldest one-shot gives way, else the oldest of all.
  for (bool wantOneShot : {true, false}) {
    for (int i = 0; i < size() && chosen < 0; ++i) {
      const Slot& slot = slots_[static_cast<size_t>(i)];
      if (wantOneShot && !slot.oneShot) continue;
      int oldest = i;
      for (int j = i + 1; j < size(); ++j) {
        const Slot& other = slots_[static_cast<size_t>(j)];
        if ((!wantOneShot || other.oneShot) &&
            other.startOrder < slots_[static_cast<size_t>(oldest)].startOrder)
          oldest = j;
      }
      chosen = oldest;
    }
  }
  slots_[static_cast<size_t>(chosen)] = Slot{voice, oneShot, nextOrder_++};
  return chosen;
}

int AudioVoicePool::Find(int voice) const {
  if (voice == 0) return -1;
  for (int i = 0; i < size(); ++i)
    if (slots_[static_cast<size_t>(i)].voice == voice) return i;
  return -1;
}

void AudioVoicePool::Release(int slot) {
  if (slot >= 0 && slot < size()) slots_[static_cast<size_t>(slot)] = Slot{};
}

int AudioVoicePool::ReleaseFinished(const BusyTest& busy) {
  int freed = 0;
  for (int i = 0; i < size(); ++i) {
    if (slots_[static_cast<size_t>(i)].voice != 0 && !busy(i)) {
      Release(i);
      ++freed;
    }
  }
  return freed;
}

// ---- Source ---------------------------------------------------------------------------------

void AudioSource::Play() {
  Stop();
  if (!clip || !isActiveAndEnabled()) return;
  voice_ = AudioDevice::Instance().Play(*clip, pitch, volume, loop, false, world().time().time);
  startedAt_ = world().time().unscaledTime;
  playedLength_ = std::fabs(pitch) > 0.0f ? clip->length() / std::fabs(pitch) : 0.0f;
}

void AudioSource::Stop() {
  if (voice_ == 0) return;
  AudioDevice::Instance().Stop(voice_);
  voice_ = 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale) {
  if (!oneShot || !isActiveAndEnabled()) return;
  AudioDevice::Instance().Play(*oneShot, pitch, volume * volumeScale, false, true,
                               world().time().time);
}

bool AudioSource::isPlaying() const {
  if (voice_ == 0) return false;
  return loop || world().time().unscaledTime < startedAt_ + playedLength_;
}

}  // namespace platform
