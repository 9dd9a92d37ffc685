// The level's interface, composed in code: the screen-space root, the top bar (return-to-map and
// settings buttons; the money counter beside them is the persistent interface's), the
// whole-picture buttons, the settings panel, and the pieces laid out in hud_layout.cpp and
// end_screen_layout.cpp.
#include "app/level_interface.h"

#include "app/interface_layout.h"
#include "app/look/aid_views.h"
#include "app/shop_panel.h"
#include "app/ui_kit.h"
#include "app/ui_widgets.h"
#include "game/game_manager.h"
#include "map/ui_manager.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "stations/settings.h"

using platform::GameObject;
using platform::World;

namespace app {
namespace {

// Seconds of the camera's move back from the whole-picture view.
constexpr float kLeaveBigviewSeconds = 1.0f;
constexpr glm::vec2 kSettingsCard{600.0f, 800.0f};
// The first switch row's centre below the card's top, and the step to the next.
constexpr float kFirstRow = -190.0f;
constexpr float kRowStep = -100.0f;
constexpr platform::Color kTrackOn{0.30f, 0.78f, 0.40f, 1.0f};
constexpr platform::Color kTrackOff{0.72f, 0.74f, 0.78f, 1.0f};
constexpr glm::vec2 kNoticeSize{600.0f, 84.0f};
constexpr float kNoticeSeconds = 6.0f;

// Whether this run has told the player that its progress will not be saved.
struct ProgressNoticeShown : platform::WorldService {
  bool shown = false;
};

void SwitchBigview() {
  if (GameManager* gm = GameManager::instance.get()) gm->SwitchToBigview(kLeaveBigviewSeconds);
}

void ToggleSettings() {
  if (Settings* settings = Settings::instance.get()) settings->ShowCloseSettings();
}

void BuildTopBar(World& world, GameObject& ingame, UIManager& uiManager) {
  // The money counter in the bar's left corner is the persistent interface's.
  GameObject& bar = ui::Stretch(world, ingame, "TopBar");
  const float right = -ui::kSafeMargin;
  auto& gear = ui::RoundButton(world, bar, "SettingsButton", "Gear", ui::kTopRight,
                               {right, -ui::kSafeMargin}, ui::kTopButton, true, ToggleSettings);
  gear.gameObject().AddComponent<HandedSide>();
  platform::Ref<UIManager> self(uiManager);
  // Hidden for a new player's first picture; UIManager shows it once a picture is completed.
  uiManager.ReturnMapButton =
      ui::RoundButton(world, bar, "ReturnMap", "Map", ui::kTopRight,
                      {right - ui::kTopButton - ui::kTopGap, -ui::kSafeMargin}, ui::kTopButton,
                      false,
                      [self] {
                        if (self) self->ReturnToMap();
                      })
          .gameObject();
  uiManager.ReturnMapButton->AddComponent<HandedSide>();
}

// Enter and leave the whole-picture view: one place in the top bar, left of the map button, one
// button shown at a time.
void BuildBigviewButtons(World& world, GameObject& ingame, UIManager& uiManager) {
  const glm::vec2 place{-ui::kSafeMargin - 2.0f * (ui::kTopButton + ui::kTopGap), -ui::kSafeMargin};
  auto& zoom = ui::RoundButton(world, ingame, "Bigview", "ZoomOut", ui::kTopRight, place,
                               ui::kTopButton, false, SwitchBigview);
  uiManager.Bigview = zoom.gameObject();
  // The way back stands out: a green button with a white arrow.
  auto& back = ui::RoundButton(world, ingame, "Return", "Back", ui::kTopRight, place,
                               ui::kTopButton, false, SwitchBigview, ui::kRewardGreen, ui::kCard);
  uiManager.Return = back.gameObject();
  zoom.gameObject().AddComponent<HandedSide>();
  back.gameObject().AddComponent<HandedSide>();
}

// One row of the settings card: the label on the left, the switch on the right, the switch's
// press flipping the setting through `change`.
platform::UISlider& SwitchRow(World& world, GameObject& card, const char* name, const char* label,
                              float y, void (Settings::*change)()) {
  GameObject& row =
      ui::Rect(world, card, name, ui::kTop, {0.0f, y}, {kSettingsCard.x - 80.0f, 96.0f});
  GameObject& text =
      ui::Rect(world, row, "Label", ui::kLeft, {0.0f, 0.5f}, {0.0f, 0.0f}, {340.0f, 96.0f}, true);
  ui::Text(text, label, 40.0f, ui::kSlate, platform::UIText::Align::Left);
  GameObject& toggle =
      ui::Rect(world, row, "Switch", ui::kRight, {1.0f, 0.5f}, {0.0f, 0.0f}, {152.0f, 80.0f}, true);
  // The track carries the tint Settings gives a switch (the first image on the slider's object).
  ui::SolidImage(toggle, "Toggle", kTrackOn);
  auto& slider = toggle.AddComponent<platform::UISlider>();
  slider.value = 1.0f;
  auto& button = toggle.AddComponent<platform::UIButton>();
  button.onClick = [change] {
    if (Settings* settings = Settings::instance.get()) (settings->*change)();
  };
  GameObject& knob = ui::Rect(world, toggle, "Knob", ui::kCentre, {36.0f, 0.0f}, glm::vec2(68.0f));
  ui::Image(knob, "Knob", ui::kCard);
  ui::Shadow(knob, {0.0f, 0.0f, 0.0f, 0.2f}, {0.0f, -3.0f});
  auto& look = toggle.AddComponent<SwitchKnob>();
  look.slider = slider;
  look.knob = knob.GetComponent<platform::RectTransform>();
  look.travel = 36.0f;
  return slider;
}

// The settings panel: a dimmed screen with a card of the switches and a close button.
void BuildSettingsPanel(World& world, GameObject& root) {
  GameObject& menu = ui::Stretch(world, root, "SettingsMenu", 0.0f, false);
  GameObject& backdrop = ui::Stretch(world, menu, "Backdrop");
  ui::SolidImage(backdrop, "", ui::Backdrop(0.45f));
  // Centred a little low: the top bar stays clear above it.
  GameObject& card = ui::Rect(world, menu, "Card", ui::kCentre, {0.0f, -20.0f}, kSettingsCard);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});
  auto& fade = menu.AddComponent<FadeIn>();
  fade.group = menu.AddComponent<platform::CanvasGroup>();
  fade.pop = card;
  fade.seconds = 0.18f;
  GameObject& title = ui::Rect(world, card, "Title", ui::kTop, {0.0f, -80.0f}, {400.0f, 80.0f});
  ui::Text(title, "Settings", 56.0f, ui::kSlate);
  struct Row {
    const char* name;
    const char* label;
    void (Settings::*change)();
    platform::Ref<platform::UISlider> Settings::Switches::*slot;
  };
  const Row rows[] = {
      {"SoundRow", "Sound", &Settings::ChangeSound, &Settings::Switches::sound},
      {"HapticRow", "Haptics", &Settings::ChangeHaptic, &Settings::Switches::haptic},
      {"ColorSymbolsRow", "Colour symbols", &Settings::ChangeColorSymbols,
       &Settings::Switches::colorSymbols},
      {"LeftHandedRow", "Left-handed", &Settings::ChangeLeftHanded,
       &Settings::Switches::leftHanded},
      {"ReducedMotionRow", "Less motion", &Settings::ChangeReducedMotion,
       &Settings::Switches::reducedMotion},
      {"LargeNumbersRow", "Large numbers", &Settings::ChangeLargeNumbers,
       &Settings::Switches::largeNumbers},
  };
  Settings::Switches switches;
  float y = kFirstRow;
  for (const Row& row : rows) {
    switches.*row.slot = SwitchRow(world, card, row.name, row.label, y, row.change);
    y += kRowStep;
  }
  ui::RoundButton(world, card, "Close", "Close", ui::kTopRight, {28.0f, 28.0f}, 96.0f, true,
                  ToggleSettings, ui::kSlate, ui::kCard);

  // The level brings settings of its own: they remove themselves while live settings of a
  // long-lived scene hold the instance (those take this panel), and claim it otherwise (the
  // scene that had them is being replaced by this one).
  root.AddComponent<Settings>();
  Settings* settings = Settings::instance.get();
  if (!settings) return;
  settings->Green = kTrackOn;
  settings->Greyed = kTrackOff;
  settings->AttachPanel(switches, menu);
}

// Said once a run, on the first level's screen, when the store cannot keep this run's progress
// (it can only be read, or lives in memory): a card under the top bar for a few seconds.
void BuildProgressNotice(World& world, GameObject& ingame) {
  if (platform::Store().Mode() == platform::StoreMode::kWritable) return;
  bool& shown = world.Get<ProgressNoticeShown>().shown;
  if (shown) return;
  shown = true;
  GameObject& card = ui::Rect(world, ingame, "ProgressNotice", ui::kTop,
                              {0.0f, -ui::kSafeMargin - ui::kTopButton - ui::kTopGap}, kNoticeSize);
  ui::Image(card, "Pill", ui::kCard);
  ui::Shadow(card);
  GameObject& text = ui::Stretch(world, card, "Text");
  ui::Text(text, "Progress will not be saved", 36.0f, ui::kSlate);
  card.AddComponent<HideAfter>().seconds = kNoticeSeconds;
}

// The first picture's hint over the bottom of the screen, where a thumb goes: a hand swinging a
// ghost stick, and the words.
void BuildDragHint(World& world, GameObject& root) {
  GameObject& holder = ui::Stretch(world, root, "DragHint");
  auto& hint = holder.AddComponent<DragHint>();
  if (auto* stick = world.FindObjectOfType<platform::Joystick>(true)) hint.stick = *stick;
  GameObject& shown = ui::Stretch(world, holder, "Shown");
  hint.shown = shown;
  GameObject& label = ui::Rect(world, shown, "Label", ui::kBottom, {0.0f, 96.0f}, {560.0f, 64.0f});
  ui::Image(label, "Pill", {1.0f, 1.0f, 1.0f, 0.92f});
  ui::Shadow(label);
  GameObject& words = ui::Stretch(world, label, "Text");
  ui::Text(words, "Hold and drag to run", 36.0f, ui::kSlate);
  GameObject& hand = ui::Rect(world, shown, "Hand", ui::kBottom, {0.0f, 250.0f}, {150.0f, 150.0f});
  GameObject& ring = ui::Rect(world, hand, "Ring", ui::kCentre, {0.0f, 30.0f}, {130.0f, 130.0f});
  ui::Image(ring, "Circle", {1.0f, 1.0f, 1.0f, 0.45f});
  GameObject& finger =
      ui::Rect(world, hand, "Finger", ui::kCentre, {26.0f, -34.0f}, {120.0f, 120.0f});
  ui::Image(finger, "Hand", platform::kWhite);
  ui::Shadow(finger);
  hint.hand = hand;
}

}  // namespace

void RegisterInterfaceTemplates(World& world) {
  auto& templates = world.templates();
  templates.Register("ColorDirection", layout::BuildColorDirection, /*storedActive=*/false);
  templates.Register("BackpackColorUI", layout::BuildBackpackColorUI, /*storedActive=*/false);
}

void BuildLevelInterface(World& world) {
  GameObject& root = world.CreateObject("UIManager");
  ui::ScreenCanvas(root);
  auto& uiManager = root.AddComponent<UIManager>();

  GameObject& ingame = ui::Stretch(world, root, "Ingame");
  uiManager.Ingame = ingame;
  layout::BuildHud(world, ingame, uiManager);
  BuildTopBar(world, ingame, uiManager);
  BuildBigviewButtons(world, ingame, uiManager);
  BuildProgressNotice(world, ingame);
  uiManager.PowerupButtonHolder = ui::Rect(world, ingame, "PowerupButtonHolder", ui::kLeft,
                                           {ui::kSafeMargin + 60.0f, 0.0f}, {120.0f, 400.0f});
  uiManager.PowerupButtonHolder->AddComponent<HandedSide>();
  // The screen offers, one under another.
  auto& offers = uiManager.PowerupButtonHolder->AddComponent<UIRowLayout>();
  offers.vertical = true;
  offers.cellWidth = 180.0f;  // a button and its name under it
  uiManager.ActivePowerupHolder = ui::Rect(
      world, ingame, "ActivePowerupHolder", ui::kTopLeft,
      {ui::kSafeMargin, -ui::kSafeMargin - ui::kTopButton - ui::kTopGap}, {120.0f, 360.0f});
  uiManager.ActivePowerupHolder->AddComponent<HandedSide>();
  // The running effects' badges, one under another from the top.
  auto& badges = uiManager.ActivePowerupHolder->AddComponent<UIRowLayout>();
  badges.vertical = true;
  badges.fromStart = true;
  badges.cellWidth = 120.0f;

  layout::BuildJoystick(world, root);
  BuildDragHint(world, root);
  layout::BuildColorBanner(world, root, uiManager);
  layout::BuildEndScreen(world, root, uiManager);
  BuildUpgradeShop(world, root);
  BuildSettingsPanel(world, root);
  auto& onTop = root.AddComponent<KeepOnTop>();
  for (const char* name : {"UpgradeShop", "ColorComplete", "PaintComplete", "SettingsMenu"})
    if (platform::Transform* screen = root.transform().Find(name))
      onTop.screens.push_back(screen->gameObject());
}

}  // namespace app
