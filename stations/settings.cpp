// Settings: instance claim, reading and storing the record, and the switches with their looks
// and effects (listener volume, the haptic facility's switch, the motion preference; the other
// aids are read by their views through Current()).
#include "stations/settings.h"

#include <exception>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/social_sdk.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"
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
  if (instance != this) return;
  instance.Reset();
  // With no settings live, what reads the preference sees the defaults again.
  platform::MotionPreference::SetReduced(false);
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
  ShowSwitches();
  ApplySound(settings.sound);
  platform::Haptics::SetHapticsEnabled(settings.haptic);
  platform::MotionPreference::SetReduced(settings.reducedMotion);
}

void Settings::ShowSwitches() const {
  ShowSwitch(Haptic.get(), settings.haptic);
  ShowSwitch(Sound.get(), settings.sound);
  ShowSwitch(ColorSymbols.get(), settings.colorSymbols);
  ShowSwitch(LeftHanded.get(), settings.leftHanded);
  ShowSwitch(ReducedMotion.get(), settings.reducedMotion);
  ShowSwitch(LargeNumbers.get(), settings.largeNumbers);
}

const Settings::Setting& Settings::Current() {
  static const Setting defaults;
  const Settings* live = instance.get();
  return live ? live->settings : defaults;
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

void Settings::Flip(bool Setting::*field, platform::UISlider* slider) {
  settings.*field = !(settings.*field);
  ShowSwitch(slider, settings.*field);
  platform::MotionPreference::SetReduced(settings.reducedMotion);
  SaveSettings();
}

void Settings::ChangeColorSymbols() {
  Flip(&Setting::colorSymbols, ColorSymbols.get());
}

void Settings::ChangeLeftHanded() {
  Flip(&Setting::leftHanded, LeftHanded.get());
}

void Settings::ChangeReducedMotion() {
  Flip(&Setting::reducedMotion, ReducedMotion.get());
}

void Settings::ChangeLargeNumbers() {
  Flip(&Setting::largeNumbers, LargeNumbers.get());
}

void Settings::AttachPanel(const Switches& switches, platform::Ref<platform::GameObject> menu) {
  Haptic = switches.haptic;
  Sound = switches.sound;
  ColorSymbols = switches.colorSymbols;
  LeftHanded = switches.leftHanded;
  ReducedMotion = switches.reducedMotion;
  LargeNumbers = switches.largeNumbers;
  SettingsMenu = menu;
  ShowSwitches();
}

void Settings::ShowCloseSettings() {
  if (SettingsMenu) SettingsMenu->SetActive(!SettingsMenu->activeSelf());
}

bool Settings::IsMenuOpen() const {
  return SettingsMenu && SettingsMenu->activeSelf();
}
