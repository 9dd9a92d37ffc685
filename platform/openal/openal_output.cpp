// OpenAlOutput: device and context set-up with its fallbacks, the source pool, clip buffers,
// and the loopback device that renders into memory.
#include "platform/openal/openal_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <AL/al.h>
#include <AL/alc.h>
// The web's OpenAL has no extension header and no loopback device; everything else is shared.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define TESSERA_AL_LOOPBACK 1
#else
#define TESSERA_AL_LOOPBACK 0
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/log.h"

namespace platform::openal {

namespace {

// OpenAL Soft's name for its null output: it plays nothing but keeps time like a sound card.
constexpr const char* kAlNullDeviceName = "No Output";

// Pitches beyond this are clamped: three octaves up, far above anything the game asks for.
constexpr float kAlMaxPitch = 8.0f;

ALCdevice* AlDevice(void* device) {
  return static_cast<ALCdevice*>(device);
}
ALCcontext* AlContext(void* context) {
  return static_cast<ALCcontext*>(context);
}

// Length, rate and 64 samples spread over the clip, mixed FNV-1a style: cheap enough for every
// play, and different for any other clip the game makes.
std::uint64_t ClipFingerprint(const AudioClip& clip) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t value) {
    hash ^= value;
    hash *= 1099511628211ull;
  };
  mix(clip.samples.size());
  mix(static_cast<std::uint64_t>(clip.sampleRate));
  const std::size_t count = clip.samples.size();
  constexpr std::size_t kProbes = 64;
  for (std::size_t i = 0; i < kProbes && count > 0; ++i) {
    const float sample = clip.samples[i * (count - 1) / (kProbes - 1)];
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    mix(bits);
  }
  return hash;
}

#if TESSERA_AL_LOOPBACK
template <typename Function>
Function AlLoopbackFunction(const char* name) {
  return reinterpret_cast<Function>(alcGetProcAddress(nullptr, name));
}
#endif

// While it lives, stderr goes nowhere. ALSA, asked for the default device on a machine without a
// sound card, writes its complaints straight to stderr; they tell a player nothing (the game
// falls back to the silent device and plays on), so they stay off the terminal unless info
// lines are shown.
class QuietStderr {
 public:
  explicit QuietStderr(bool quiet) {
    if (!quiet) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ < 0 || null < 0) {
      if (null >= 0) close(null);
      return;
    }
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

OpenAlOutput::OpenAlOutput() {
  ALCdevice* device = nullptr;
  {
    QuietStderr quiet(!platform::InfoLinesShown());
    device = alcOpenDevice(nullptr);
  }
  if (!device) device = alcOpenDevice(kAlNullDeviceName);
  if (!device) return;
  device_ = device;
  const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  deviceName_ = name ? name : "";
  if (!MakeContext(nullptr, kSourceCount)) Close();
}

OpenAlOutput::OpenAlOutput(LoopbackTag, int sampleRate, int sourceCount) : loopback_(true) {
#if TESSERA_AL_LOOPBACK
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return;
  auto open = AlLoopbackFunction<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT");
  auto supported =
      AlLoopbackFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>("alcIsRenderFormatSupportedSOFT");
  if (!open || !supported) return;
  ALCdevice* device = open(nullptr);
  if (!device) return;
  device_ = device;
  deviceName_ = "loopback";
  if (!supported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    Close();
    return;
  }
  const int attributes[] = {
      ALC_FREQUENCY,  sampleRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
      ALC_FLOAT_SOFT, 0};
  if (!MakeContext(attributes, sourceCount)) Close();
#else
  (void)sampleRate;
  (void)sourceCount;
#endif
}

std::unique_ptr<OpenAlOutput> OpenAlOutput::OpenLoopback(int sampleRate, int sourceCount) {
  std::unique_ptr<OpenAlOutput> output(new OpenAlOutput(LoopbackTag{}, sampleRate, sourceCount));
  if (!output->isOpen()) return nullptr;
  return output;
}

OpenAlOutput::~OpenAlOutput() {
  Close();
}

bool OpenAlOutput::MakeContext(const int* attributes, int sourceCount) {
  ALCcontext* context = alcCreateContext(AlDevice(device_), attributes);
  if (!context) return false;
  context_ = context;
  alcMakeContextCurrent(context);
  alGetError();
  // Every sound is heard as if at the listener's ear: no distance fall-off, no panning.
  alDistanceModel(AL_NONE);
  for (int i = 0; i < std::max(sourceCount, 1); ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    sources_.push_back(source);
  }
  if (sources_.empty()) return false;
  pool_ = AudioVoicePool(static_cast<int>(sources_.size()));
  ApplyListenerVolume();
  return true;
}

void OpenAlOutput::Close() {
  if (context_) {
    alcMakeContextCurrent(AlContext(context_));
    for (ALuint source : sources_) alSourceStop(source);
    if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    for (const auto& entry : buffers_) alDeleteBuffers(1, &entry.second.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(AlContext(context_));
  }
  if (device_) alcCloseDevice(AlDevice(device_));
  sources_.clear();
  buffers_.clear();
  context_ = nullptr;
  device_ = nullptr;
  deviceName_.clear();
}

// Another output (a test's loopback device beside the game's) may have made its own context
// current since the last call.
void OpenAlOutput::MakeCurrent() const {
  if (alcGetCurrentContext() != AlContext(context_)) alcMakeContextCurrent(AlContext(context_));
}

bool OpenAlOutput::SourceBusy(int slot) const {
  ALint state = AL_STOPPED;
  alGetSourcei(sources_[static_cast<size_t>(slot)], AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

void OpenAlOutput::ApplyListenerVolume() {
  const float gain = std::clamp(AudioListener::volume, 0.0f, 1.0f);
  if (gain == listenerGain_) return;
  alListenerf(AL_GAIN, gain);
  listenerGain_ = gain;
}

unsigned OpenAlOutput::BufferFor(const AudioClip& clip) {
  const std::uint64_t fingerprint = ClipFingerprint(clip);
  auto found = buffers_.find(&clip);
  if (found != buffers_.end()) {
    if (found->second.fingerprint == fingerprint) return found->second.id;
    // A different clip now lives at this address: its old buffer must leave every source
    // before the device lets it go.
    const ALuint stale = found->second.id;
    for (int slot = 0; slot < pool_.size(); ++slot) {
      const ALuint source = sources_[static_cast<size_t>(slot)];
      ALint attached = 0;
      alGetSourcei(source, AL_BUFFER, &attached);
      if (static_cast<ALuint>(attached) != stale) continue;
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      pool_.Release(slot);
    }
    alDeleteBuffers(1, &stale);
    buffers_.erase(found);
  }
  if (clip.samples.empty() || clip.sampleRate <= 0) return 0;
  const std::vector<std::int16_t> pcm = clip.Pcm16();
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(id, AL_FORMAT_MONO16, pcm.data(),
               static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip.sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    LogError("sound \"" + clip.name + "\" could not be given to the sound device");
    return 0;
  }
  buffers_[&clip] = Buffer{id, fingerprint};
  return id;
}

void OpenAlOutput::Play(const AudioClip& clip, const PlayedSound& sound) {
  if (!isOpen()) return;
  // A stopped playback rate never ends: such a play would hold a source for good.
  const float pitch = std::isfinite(sound.pitch) ? std::fabs(sound.pitch) : 1.0f;
  if (!(pitch > 0.0f)) return;
  MakeCurrent();
  ApplyListenerVolume();
  const ALuint buffer = BufferFor(clip);
  if (buffer == 0) return;
  const int slot =
      pool_.Acquire(sound.voice, sound.oneShot, [this](int s) { return SourceBusy(s); });
  const ALuint source = sources_[static_cast<size_t>(slot)];
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(source, AL_PITCH, std::min(pitch, kAlMaxPitch));
  alSourcef(source, AL_GAIN, std::clamp(sound.volume, 0.0f, 1.0f));
  alSourcei(source, AL_LOOPING, sound.loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
}

void OpenAlOutput::Stop(int voice) {
  if (!isOpen()) return;
  const int slot = pool_.Find(voice);
  if (slot < 0) return;
  MakeCurrent();
  alSourceStop(sources_[static_cast<size_t>(slot)]);
  pool_.Release(slot);
}

void OpenAlOutput::Update() {
  if (!isOpen()) return;
  MakeCurrent();
  ApplyListenerVolume();
  pool_.ReleaseFinished([this](int s) { return SourceBusy(s); });
}

std::vector<float> OpenAlOutput::Render(int frames) {
#if TESSERA_AL_LOOPBACK
  if (!isOpen() || !loopback_ || frames <= 0) return {};
  static const auto render = AlLoopbackFunction<LPALCRENDERSAMPLESSOFT>("alcRenderSamplesSOFT");
  if (!render) return {};
  MakeCurrent();
  std::vector<float> stereo(static_cast<size_t>(frames) * 2);
  render(AlDevice(device_), stereo.data(), frames);
  std::vector<float> mono(static_cast<size_t>(frames));
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  return mono;
#else
  (void)frames;
  (void)loopback_;
  return {};
#endif
}

int OpenAlOutput::playingCount() const {
  if (!isOpen()) return 0;
  MakeCurrent();
  int playing = 0;
  for (int slot = 0; slot < pool_.size(); ++slot)
    if (pool_.voiceAt(slot) != 0 && SourceBusy(slot)) ++playing;
  return playing;
}

bool InstallOutput() {
  auto output = std::make_unique<OpenAlOutput>();
  if (!output->isOpen()) {
    LogInfo("no sound device could be opened: the game plays silently");
    AudioDevice::Instance().SetOutput(nullptr);
    return false;
  }
  const bool real = output->deviceName() != kAlNullDeviceName;
  LogInfo(real ? "sound plays on \"" + output->deviceName() + "\""
               : std::string("no sound card: sounds go to the null output"));
  AudioDevice::Instance().SetOutput(std::move(output));
  return real;
}

}  // namespace platform::openal
