// Settings: instance claim, reading and storing the record, and the two switches with their
// looks and effects (listener volume, the haptic facility's switch).
#include "stations/settings.h"

#include <exception>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/social_sdk.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

platform::Ref<Settings> Settings::instance;

namespace {

void ApplySound(bool on) {
  platform::AudioListener::volume = on ? 1.0f : 0.0f;
}

}  // namespace

void Settings::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(*this);
    return;
  }
  instance = this;
}

void Settings::Start() {
  LoadSettings();
}

void Settings::OnDestroy() {
  if (instance == this) instance.Reset();
}

// The slider's value is its position; its image (on the slider's object, or the first below
// it) carries the tint.
void Settings::ShowSwitch(platform::UISlider* slider, bool on) const {
  if (!slider) return;
  slider->value = on ? 1.0f : 0.0f;
  if (auto* image = slider->gameObject().GetComponentInChildren<platform::UIImage>(true))
    image->color = on ? Green : Greyed;
}

// A stored text that does not decode (empty, a switch of the wrong type) is logged: what can be
// read is used, the rest stays on, and the text is kept under a backup key before the next store.
void Settings::LoadSettings() {
  platform::ReadRecord(platform::Store(), kKey, settings);
  ShowSwitch(Haptic.get(), settings.haptic);
  ShowSwitch(Sound.get(), settings.sound);
  ApplySound(settings.sound);
  platform::Haptics::SetHapticsEnabled(settings.haptic);
}

void Settings::SaveSettings() {
  platform::WriteRecord(platform::Store(), kKey, settings);
}

void Settings::ChangeHaptic() {
  if (settings.haptic) {
    settings.haptic = false;
    ShowSwitch(Haptic.get(), false);
    // The event is only a report: its failure must never keep the switch from turning off.
    try {
      platform::SocialSdk::Instance().LogAppEvent("HapticOff");
    } catch (const std::exception& error) {
      platform::LogError(std::string("HapticOff event failed: ") + error.what());
    }
  } else {
    settings.haptic = true;
    ShowSwitch(Haptic.get(), true);
    // Switched on before the confirming tap, so that the player feels it.
    platform::Haptics::SetHapticsEnabled(true);
    platform::Haptics::PlayPreset(platform::HapticPreset::LightImpact);
  }
  platform::Haptics::SetHapticsEnabled(settings.haptic);
  SaveSettings();
}

void Settings::ChangeSound() {
  settings.sound = !settings.sound;
  ApplySound(settings.sound);
  ShowSwitch(Sound.get(), settings.sound);
  SaveSettings();
}

void Settings::AttachPanel(platform::Ref<platform::UISlider> haptic,
                           platform::Ref<platform::UISlider> sound,
                           platform::Ref<platform::GameObject> menu) {
  Haptic = haptic;
  Sound = sound;
  SettingsMenu = menu;
  ShowSwitch(Haptic.get(), settings.haptic);
  ShowSwitch(Sound.get(), settings.sound);
}

void Settings::ShowCloseSettings() {
  if (SettingsMenu) SettingsMenu->SetActive(!SettingsMenu->activeSelf());
}

bool Settings::IsMenuOpen() const {
  return SettingsMenu && SettingsMenu->activeSelf();
}
