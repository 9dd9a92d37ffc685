// platform/audio: synthesized clips, sources, the audio device with its plugged-in output, and
// haptics. Uses core.

// Audio: clips synthesized in code, sources that play them with pitch and volume, the
// listener's global volume, and the device that plays every sound and records what was heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace platform {

/// A mono sound held in memory.
struct AudioClip {
  static constexpr int kSampleRate = 44100;

  std::string name;
  std::vector<float> samples;  ///< mono, each in [-1, 1]
  int sampleRate = kSampleRate;

  /// Seconds at pitch 1.
  float length() const;

  /// One of the game's sounds, made in code the first time it is asked for and then shared:
  ///   "pop"   a soft bubbly blip that slides down (0.09 s), the paper sound;
  ///   "coin"  a bright two-note bell "ding", the second note higher and ringing (0.3 s);
  ///   "trash" a paper rustle that ends in a soft low thud (0.35 s);
  ///   "step"  a soft low thump with a little scuff (0.08 s), the left foot;
  ///   "step2" the right foot: a slightly higher, drier thump with a brighter scuff (0.08 s).
  /// Each starts and ends at rest (no click) and peaks below 0.9. Null, and an error line, for
  /// any other name.
  static std::shared_ptr<const AudioClip> Synthesize(std::string_view name);

  /// The samples as signed 16-bit values (clamped to [-1, 1], rounded), as sound cards take them.
  std::vector<std::int16_t> Pcm16() const;
};

/// One play as the device heard it.
struct PlayedSound {
  std::string clip;
  float pitch = 1.0f;
  float volume = 1.0f;          ///< the source's volume (times a one-shot's scale), 0..1
  float listenerVolume = 1.0f;  ///< AudioListener::volume when it was played
  double time = 0.0;            ///< game time of the play, seconds
  bool oneShot = false;
  bool loop = false;
  int voice = 0;  ///< the device's handle on the playing sound

  /// What reaches the speaker: 0 when the listener is muted.
  float audibleVolume() const { return volume * listenerVolume; }
};

/// The most recent plays, oldest first, in room for `limit` of them taken at the start and then
/// reused: recording a play never allocates.
class PlayedRecord {
 public:
  explicit PlayedRecord(std::size_t limit) : limit_(limit) { items_.reserve(limit); }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PlayedSound;
    using difference_type = std::ptrdiff_t;
    using pointer = const PlayedSound*;
    using reference = const PlayedSound&;
    const_iterator(const PlayedRecord* record, std::size_t index)
        : record_(record), index_(index) {}
    reference operator*() const { return (*record_)[index_]; }
    pointer operator->() const { return &(*record_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++index_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    const PlayedRecord* record_;
    std::size_t index_;
  };

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  /// The i-th oldest play kept.
  const PlayedSound& operator[](std::size_t i) const {
    return items_[(start_ + i) % items_.size()];
  }
  const PlayedSound& back() const { return (*this)[items_.size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, items_.size()}; }
  /// Keeps `sound`; when full, in the place of the oldest.
  void push_back(PlayedSound sound) {
    if (items_.size() < limit_) {
      items_.push_back(std::move(sound));
    } else if (limit_ > 0) {
      items_[start_] = std::move(sound);
      start_ = (start_ + 1) % limit_;
    }
  }
  void clear() {
    items_.clear();
    start_ = 0;
  }

 private:
  std::size_t limit_;
  std::vector<PlayedSound> items_;
  std::size_t start_ = 0;  // where the oldest is once the room is full
};

/// Where the device's sounds go: a sound card (OpenAL) or nowhere. Called on the main thread.
/// An output reads AudioListener::volume on each play, and on its own once per frame for the
/// sounds that are still playing.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// Starts `clip` as `sound` says (pitch, volume, loop) on the voice `sound.voice`.
  virtual void Play(const AudioClip& clip, const PlayedSound& sound) = 0;
  /// Stops a voice; voices that ended or are unknown are ignored.
  virtual void Stop(int voice) = 0;
  /// Once a frame: follow AudioListener::volume and recycle what finished playing.
  virtual void Update() {}
};

/// The output of headless runs and machines without sound: plays nothing.
class SilentAudioOutput : public AudioOutput {
 public:
  void Play(const AudioClip&, const PlayedSound&) override {}
  void Stop(int) override {}
};

/// The process-wide audio device. Every play is recorded (the most recent kRecordLimit of them)
/// whatever the output, so tests and tools can check what was heard. Main thread only.
class AudioDevice {
 public:
  /// Some minutes of play; held from the start (a few hundred kilobytes).
  static constexpr std::size_t kRecordLimit = 4096;

  static AudioDevice& Instance();

  /// Replaces the output; null makes the device silent.
  void SetOutput(std::unique_ptr<AudioOutput> output);

  /// Plays a clip on a new voice and returns the voice (never 0).
  int Play(const AudioClip& clip, float pitch, float volume, bool loop, bool oneShot,
           double gameTime);
  void Stop(int voice);
  /// Once a frame, from the host's loop: lets the output follow the listener's volume live and
  /// recycle finished voices.
  void Update();
  /// The output in use (a silent one when none was set).
  AudioOutput& output() { return *output_; }

  /// Plays so far, oldest first.
  const PlayedRecord& Played() const { return played_; }
  /// How many recorded plays were of this clip.
  int CountPlayed(std::string_view clip) const;
  void ClearRecord() { played_.clear(); }
  /// A silent output, an empty record and the listener at full volume.
  void ResetForTesting();

 private:
  AudioDevice();

  std::unique_ptr<AudioOutput> output_;
  PlayedRecord played_{kRecordLimit};
  int nextVoice_ = 1;
};

/// Which of an output's fixed set of hardware voices (slots) carries which device voice. A new
/// play takes a free slot; when every slot is busy it steals the oldest one-shot, and only when
/// there is none the oldest sound of all: a one-shot that is cut short is barely missed, a
/// looping sound would go quiet for good.
class AudioVoicePool {
 public:
  /// Whether the slot's hardware voice is still sounding.
  using BusyTest = std::function<bool(int slot)>;

  explicit AudioVoicePool(int slotCount);

  /// The slot that plays `voice` from now on; the slot's previous voice, if any, is forgotten.
  int Acquire(int voice, bool oneShot, const BusyTest& busy);
  /// The slot playing `voice`, or -1.
  int Find(int voice) const;
  /// Marks a slot free.
  void Release(int slot);
  /// Frees every slot whose sound has ended; returns how many.
  int ReleaseFinished(const BusyTest& busy);

  int size() const { return static_cast<int>(slots_.size()); }
  /// The device voice of a slot, 0 when free.
  int voiceAt(int slot) const { return slots_[static_cast<std::size_t>(slot)].voice; }

 private:
  struct Slot {
    int voice = 0;
    bool oneShot = false;
    std::uint64_t startOrder = 0;
  };
  std::vector<Slot> slots_;
  std::uint64_t nextOrder_ = 1;
};

/// The ears of the scene. Its volume is global: 0 mutes every sound, 1 is full volume.
class AudioListener : public Component {
 public:
  static float volume;  ///< 0..1
};

/// Plays clips from its object: its own clip (Play, Stop) or any clip over it (PlayOneShot).
/// A source that is not active and enabled plays nothing.
class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  /// Playback rate: 1 as recorded, 2 an octave up and twice as fast. Usual values 0.5 to 2.
  float pitch = 1.0f;
  float volume = 1.0f;  ///< 0..1
  bool loop = false;

  /// Starts `clip` from its beginning, stopping what Play started before.
  void Play();
  void Stop();
  /// Plays `oneShot` once at this source's pitch and volume times `volumeScale`, on top of
  /// whatever the source plays; Stop does not cut it short.
  void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale = 1.0f);
  /// Whether the clip that Play started is still sounding (a looping one until Stop).
  bool isPlaying() const;

  void OnDisable() override { Stop(); }

 private:
  int voice_ = 0;
  double startedAt_ = 0.0;  // real seconds
  float playedLength_ = 0.0f;
};

}  // namespace platform
