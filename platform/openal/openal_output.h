// platform/openal: the audio device's sounds played through OpenAL Soft. Uses audio (and what it
// uses).

// OpenAlOutput: the audio device's sounds played through OpenAL Soft: a pool of sources, one
// buffer per clip, per-play pitch and gain, and the listener's volume followed every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::openal {

/// Plays on the machine's default sound device, or on OpenAL Soft's null output when there is
/// none; when neither opens it stays closed and plays nothing (never an error for the game).
/// Main thread only, like every AudioOutput.
class OpenAlOutput : public AudioOutput {
 public:
  static constexpr int kSourceCount = 32;

  /// Opens the default device, else the null output. Check isOpen().
  OpenAlOutput();
  /// A device that mixes into memory on request (Render) instead of a sound card: for tests and
  /// tools. Null when the OpenAL library lacks the loopback extension.
  static std::unique_ptr<OpenAlOutput> OpenLoopback(int sampleRate = AudioClip::kSampleRate,
                                                    int sourceCount = kSourceCount);
  ~OpenAlOutput() override;
  OpenAlOutput(const OpenAlOutput&) = delete;
  OpenAlOutput& operator=(const OpenAlOutput&) = delete;

  /// Whether a device and its context are ready: false means every call is ignored.
  bool isOpen() const { return context_ != nullptr; }
  /// The opened device's name, empty when closed.
  const std::string& deviceName() const { return deviceName_; }

  void Play(const AudioClip& clip, const PlayedSound& sound) override;
  void Stop(int voice) override;
  /// Follows AudioListener::volume and frees the sources whose sound ended.
  void Update() override;

  /// Loopback devices only: mixes the next `frames` sample frames and returns them as mono
  /// (the mean of left and right); empty for other devices.
  std::vector<float> Render(int frames);

  /// Device voices that are still sounding.
  int playingCount() const;
  /// Clips uploaded to the device so far (each clip once).
  int bufferCount() const { return static_cast<int>(buffers_.size()); }
  /// The listener gain last given to the device.
  float listenerGain() const { return listenerGain_; }

 private:
  struct LoopbackTag {};
  OpenAlOutput(LoopbackTag, int sampleRate, int sourceCount);

  // A clip is known by its address; the fingerprint (length and a spread of samples) tells a
  // clip that changed, or a new clip at a reused address, so that it uploads again.
  struct Buffer {
    unsigned id = 0;
    std::uint64_t fingerprint = 0;
  };

  bool MakeContext(const int* attributes, int sourceCount);
  void Close();
  unsigned BufferFor(const AudioClip& clip);
  bool SourceBusy(int slot) const;
  void ApplyListenerVolume();
  void MakeCurrent() const;

  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  bool loopback_ = false;
  std::string deviceName_;
  std::vector<unsigned> sources_;
  AudioVoicePool pool_{1};
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  float listenerGain_ = -1.0f;
};

/// Gives the audio device an OpenAL output (at start, once; the host then calls
/// AudioDevice::Instance().Update() every frame). Returns whether a real sound device opened:
/// false for the null output or for none, in which case the game plays silently. One info line
/// says which.
bool InstallOutput();

}  // namespace platform::openal
