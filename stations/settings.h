// Settings: the player's switches (sound, haptics, and the aids: colour symbols, left-handed
// layout, less motion, large numbers), their panel, and the "Settings" record stored in the
// key-value store.
#pragma once

#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/storage/json_record.h"
#include "platform/ui/ui.h"

class Settings : public platform::Behaviour {
 public:
  /// The stored record, as JSON {"haptic":true,"sound":true,...} under the key "Settings".
  /// Fields are only ever added, after the others and off by default: a record without them
  /// reads as before, and older code skips the ones it does not know.
  struct Setting {
    bool haptic = true;
    bool sound = true;
    /// Each colour's cells, printer and counter show the colour's symbol beside its number.
    bool colorSymbols = false;
    /// The buttons under a right thumb (top-right corner, powerup offers) swap sides.
    bool leftHanded = false;
    /// Fewer particles, no sways, decorative tweens at half their time (MotionPreference).
    bool reducedMotion = false;
    /// The cells' numbers drawn larger.
    bool largeNumbers = false;
    TESSERA_JSON_RECORD(Setting, haptic, sound, colorSymbols, leftHanded, reducedMotion,
                        largeNumbers)
  };

  static constexpr const char* kKey = "Settings";

  static platform::Ref<Settings> instance;

  Setting settings;
  /// Two-position sliders used as switches: value 1 is on, 0 off. The image on the slider's
  /// object (or the first below it) is tinted Green when on and Greyed when off.
  platform::Ref<platform::UISlider> Haptic;
  platform::Ref<platform::UISlider> Sound;
  platform::Ref<platform::UISlider> ColorSymbols;
  platform::Ref<platform::UISlider> LeftHanded;
  platform::Ref<platform::UISlider> ReducedMotion;
  platform::Ref<platform::UISlider> LargeNumbers;
  platform::Color Greyed{0.6f, 0.6f, 0.6f, 1.0f};
  platform::Color Green{0.3f, 0.8f, 0.35f, 1.0f};
  /// The panel; the map's pan and zoom ignore input while it is open.
  platform::Ref<platform::GameObject> SettingsMenu;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Opens the panel if it is closed, closes it if open.
  void ShowCloseSettings();
  /// Flip one switch, apply it, store the record.
  void ChangeHaptic();
  void ChangeSound();
  void ChangeColorSymbols();
  void ChangeLeftHanded();
  void ChangeReducedMotion();
  void ChangeLargeNumbers();
  /// Reads the stored record (the defaults when there is none) and applies it.
  void LoadSettings();
  /// Stores the record under "Settings".
  void SaveSettings();

  /// The six switches of a panel, in the record's order.
  struct Switches {
    platform::Ref<platform::UISlider> haptic, sound, colorSymbols, leftHanded, reducedMotion,
        largeNumbers;
  };
  /// Gives the settings a panel built after they started (the level's interface builds one
  /// for the settings of the long-lived scene): the switches show the current record at once.
  /// The record is neither read again nor stored.
  void AttachPanel(const Switches& switches, platform::Ref<platform::GameObject> menu);

  /// The live settings' record, or a fresh record's defaults when there are none (a test's
  /// bare scene): what the views of the aids read every frame, so a change shows at once.
  static const Setting& Current();

  /// Whether the panel exists and is open.
  bool IsMenuOpen() const;

  TESSERA_METHODS(Settings, TESSERA_METHOD(ShowCloseSettings), TESSERA_METHOD(ChangeHaptic),
                  TESSERA_METHOD(ChangeSound), TESSERA_METHOD(ChangeColorSymbols),
                  TESSERA_METHOD(ChangeLeftHanded), TESSERA_METHOD(ChangeReducedMotion),
                  TESSERA_METHOD(ChangeLargeNumbers), TESSERA_METHOD(LoadSettings),
                  TESSERA_METHOD(SaveSettings))

 private:
  void ShowSwitch(platform::UISlider* slider, bool on) const;
  void ShowSwitches() const;
  /// Flips one of the aids' fields, shows it on its switch, applies and stores the record.
  void Flip(bool Setting::*field, platform::UISlider* slider);
};
