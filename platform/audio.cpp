// Audio: the synthesized clips, the device and its record, the listener volume and sources.
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/log.h"
#include "platform/world.h"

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

// A blip that slides from about 1100 Hz down to 620 Hz: the "pop" of paper landing.
AudioClip MakePop() {
  Tone tone;
  return Render("pop", 0.09f, 0.7f, [tone](float t) mutable {
    const float hz = 620.0f + 500.0f * std::exp(-t / 0.012f);
    return tone.Step(hz, 0.15f) * Envelope(t, 0.002f, 0.022f);
  });
}

// B5 then E6, the second ringing longer: a bright "ka-ching".
AudioClip MakeCoin() {
  Tone first;
  Tone second;
  constexpr float kSecondAt = 0.075f;
  return Render("coin", 0.30f, 0.6f, [first, second](float t) mutable {
    float s = first.Step(987.77f, 0.2f) * Envelope(t, 0.002f, 0.03f);
    if (t >= kSecondAt) s += second.Step(1318.51f, 0.2f) * Envelope(t - kSecondAt, 0.002f, 0.07f);
    return s;
  });
}

// Noise through two low-pass stages whose cutoff closes from 4 kHz to 600 Hz: a rustling dump.
AudioClip MakeTrash() {
  Noise noise(0x7a5b1e57u);
  LowPass stage1;
  LowPass stage2;
  return Render("trash", 0.35f, 0.6f, [=](float t) mutable {
    const float cutoff = 600.0f + 3400.0f * std::exp(-t / 0.08f);
    const float filtered = stage2.Step(stage1.Step(noise.Next(), cutoff), cutoff);
    return filtered * Envelope(t, 0.01f, 0.09f);
  });
}

// A low thump sliding from 160 Hz to 70 Hz with a short soft scuff of filtered noise on top.
AudioClip MakeStep() {
  Tone thump;
  Noise noise(0x51e9u);
  LowPass scuff;
  return Render("step", 0.08f, 0.8f, [=](float t) mutable {
    const float hz = 70.0f + 90.0f * std::exp(-t / 0.01f);
    const float body = thump.Step(hz) * Envelope(t, 0.001f, 0.018f);
    const float grit = scuff.Step(noise.Next(), 900.0f) * Envelope(t, 0.0005f, 0.006f);
    return body + 0.3f * grit;
  });
}

}  // namespace

float AudioClip::length() const {
  return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                        : 0.0f;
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
  } else if (name == "step") {
    clip = MakeStep();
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
  if (played_.size() >= kRecordLimit) played_.pop_front();
  played_.push_back(std::move(sound));
  return played_.back().voice;
}

void AudioDevice::Stop(int voice) {
  if (voice != 0) output_->Stop(voice);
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
