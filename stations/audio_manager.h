// AudioManager: the level's feedback sounds (paper, coin, emptying) and the haptic pop, each
// held to its own minimum spacing: calls within the spacing are dropped, not queued.
#pragma once

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

class AudioManager : public platform::Behaviour {
 public:
  static platform::Ref<AudioManager> instance;

  AudioManager();

  /// Minimum spacing of haptic pops, paper sounds and coin sounds, seconds; remote settings
  /// read at creation.
  float PopHapticTime;
  float PopAudioTime;
  float CoinSoundTime;
  /// Seconds since the last paper sound, growing until it passes PopAudioTime.
  float PopAudioTimer = 0.0f;

  /// Shared source of the paper sound: callers set its pitch just before PopSound.
  platform::Ref<platform::AudioSource> AudioSource;
  std::shared_ptr<const platform::AudioClip> PaperSound;
  /// Sources that play their own clips: the coin sound and the emptying sound.
  platform::Ref<platform::AudioSource> CollectCoin;
  platform::Ref<platform::AudioSource> CleanTrash;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// A haptic pop (when the player's setting allows) and the paper sound, each only if its
  /// spacing has passed; the two are independent.
  void PopSound();
  /// The coin sound and the money icon's pulse, if the coin spacing has passed.
  void CollectCoinSound();
  /// The emptying sound, every time.
  void CleanTrashSound();

  // Read-only views of the private state, for tests and tools.
  float popHapticTimer() const { return PopHapticTimer; }
  float coinSoundTimer() const { return CoinSoundTimer; }
  float popHapticIntensity() const { return popHapticIntensityDRD; }
  float popHapticSharpness() const { return popHapticSharpnesDRD; }
  /// The first phone platform's pair: read and kept, not used by the pop of this build.
  float popHapticIntensityFirstPlatform() const { return popHapticIntensityIOS; }
  float popHapticSharpnessFirstPlatform() const { return popHapticSharpnesIOS; }

 private:
  float PopHapticTimer = 0.0f;
  float popHapticIntensityIOS;
  float popHapticSharpnesIOS;
  float popHapticIntensityDRD;
  float popHapticSharpnesDRD;
  float CoinSoundTimer = 0.0f;
};
