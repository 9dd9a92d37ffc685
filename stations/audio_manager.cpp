// AudioManager: instance claim, remote spacing and pop strength, the growing timers and the
// rate-limited sounds.
#include "stations/audio_manager.h"

#include "map/ui_manager.h"
#include "platform/audio/haptics.h"
#include "platform/core/world.h"
#include "services/remote_settings.h"
#include "stations/settings.h"

platform::Ref<AudioManager> AudioManager::instance;

namespace {

// A timer grows by the frame time until it has passed its limit. It must end strictly above
// the limit, since the sounds test timer > limit: a timer that stopped exactly on its limit (or
// a limit of 0) would silence its sound for good.
void Grow(float& timer, float limit, float deltaTime) {
  if (timer <= limit) timer += deltaTime;
}

}  // namespace

AudioManager::AudioManager()
    : PopHapticTime(remote::kPopHapticTime.def),
      PopAudioTime(remote::kPopAudioTime.def),
      CoinSoundTime(remote::kCoinSoundTime.def),
      popHapticIntensityIOS(remote::kPopHapticIntensityIOS.def),
      popHapticSharpnesIOS(remote::kPopHapticSharpnesIOS.def),
      popHapticIntensityDRD(remote::kPopHapticIntensityDRD.def),
      popHapticSharpnesDRD(remote::kPopHapticSharpnesDRD.def) {}

void AudioManager::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(*this);
    return;
  }
  instance = this;
  PopHapticTime = remote::Read(remote::kPopHapticTime);
  PopAudioTime = remote::Read(remote::kPopAudioTime);
  popHapticIntensityIOS = remote::Read(remote::kPopHapticIntensityIOS);
  popHapticSharpnesIOS = remote::Read(remote::kPopHapticSharpnesIOS);
  popHapticIntensityDRD = remote::Read(remote::kPopHapticIntensityDRD);
  popHapticSharpnesDRD = remote::Read(remote::kPopHapticSharpnesDRD);
  CoinSoundTime = remote::Read(remote::kCoinSoundTime);
}

void AudioManager::OnDestroy() {
  if (instance == this) instance.Reset();
}

void AudioManager::Update() {
  const float dt = world().time().deltaTime;
  Grow(PopHapticTimer, PopHapticTime, dt);
  Grow(CoinSoundTimer, CoinSoundTime, dt);
  Grow(PopAudioTimer, PopAudioTime, dt);
}

void AudioManager::PopSound() {
  // Without a settings object in the scene the player's defaults hold: haptics on.
  const bool hapticOn = !Settings::instance || Settings::instance->settings.haptic;
  if (hapticOn && PopHapticTimer > PopHapticTime) {
    platform::Haptics::Emphasis(popHapticIntensityDRD, popHapticSharpnesDRD);
    PopHapticTimer = 0.0f;
  }
  if (PopAudioTimer > PopAudioTime) {
    if (AudioSource) AudioSource->PlayOneShot(PaperSound);
    PopAudioTimer = 0.0f;
  }
}

void AudioManager::CollectCoinSound() {
  if (!(CoinSoundTimer > CoinSoundTime)) return;
  CoinSoundTimer = 0.0f;
  if (CollectCoin) CollectCoin->PlayOneShot(CollectCoin->clip);
  if (UIManager::instance) UIManager::instance->CurrencyAnim();
}

void AudioManager::CleanTrashSound() {
  if (CleanTrash) CleanTrash->PlayOneShot(CleanTrash->clip);
}
