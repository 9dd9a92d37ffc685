// Settings: the player's sound and haptics switches, their panel, and the "Settings" record
// stored in the key-value store.
#pragma once

#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/storage/json_record.h"
#include "platform/ui/ui.h"

class Settings : public platform::Behaviour {
 public:
  /// The stored record, as JSON {"haptic":true,"sound":true} under the key "Settings".
  struct Setting {
    bool haptic = true;
    bool sound = true;
    TESSERA_JSON_RECORD(Setting, haptic, sound)
  };

  static constexpr const char* kKey = "Settings";

  static platform::Ref<Settings> instance;

  Setting settings;
  /// Two-position sliders used as switches: value 1 is on, 0 off. The image on the slider's
  /// object (or the first below it) is tinted Green when on and Greyed when off.
  platform::Ref<platform::UISlider> Haptic;
  platform::Ref<platform::UISlider> Sound;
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
  /// Reads the stored record (the defaults when there is none) and applies it.
  void LoadSettings();
  /// Stores the record under "Settings".
  void SaveSettings();

  /// Gives the settings a panel built after they started (the level's interface builds one
  /// for the settings of the long-lived scene): the switches show the current record at once.
  /// The record is neither read again nor stored.
  void AttachPanel(platform::Ref<platform::UISlider> haptic,
                   platform::Ref<platform::UISlider> sound,
                   platform::Ref<platform::GameObject> menu);

  /// Whether the panel exists and is open.
  bool IsMenuOpen() const;

  TESSERA_METHODS(Settings, TESSERA_METHOD(ShowCloseSettings), TESSERA_METHOD(ChangeHaptic),
                  TESSERA_METHOD(ChangeSound), TESSERA_METHOD(LoadSettings),
                  TESSERA_METHOD(SaveSettings))

 private:
  void ShowSwitch(platform::UISlider* slider, bool on) const;
};
