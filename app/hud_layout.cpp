// The heads-up display's layout: arrow and counter templates, the counters strip under the top
// bar, the backpack gauge, and the joystick's drawn stick.
#include "app/interface_layout.h"
#include "app/look/aid_views.h"
#include "app/ui_kit.h"
#include "app/ui_widgets.h"
#include "map/ui_manager.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "player/backpack_color_ui.h"
#include "player/backpack_identicator.h"
#include "player/color_direction.h"

using platform::GameObject;
using platform::World;

namespace app::layout {
namespace {

// Arrow badge and the pointer's distance from its centre, reference pixels.
constexpr float kArrowBadge = 84.0f;
constexpr float kPointerReach = 64.0f;
// The trash-can arrow's badge: recyclers carry no colour of the picture.
constexpr platform::Color kTrashTint{0.36f, 0.40f, 0.50f, 1.0f};
// Counter badge and its spacing in the strip.
constexpr float kCounterBadge = 104.0f;
constexpr float kCounterSpacing = 124.0f;
// The gauge: as wide as the money counter above it, a slim bar under it.
constexpr glm::vec2 kGaugeSize{264.0f, 30.0f};
constexpr float kGaugeGap = 8.0f;
// Top of the strip, below the top bar and the gauge's row.
constexpr float kStripTop =
    -(ui::kSafeMargin + ui::kTopButton + kGaugeGap + kGaugeSize.y + kGaugeGap);
constexpr platform::Color kGaugeFill{0.30f, 0.62f, 0.98f, 1.0f};
constexpr platform::Color kJoystickBase{1.0f, 1.0f, 1.0f, 0.35f};
constexpr platform::Color kJoystickKnob{1.0f, 1.0f, 1.0f, 0.92f};

}  // namespace

GameObject& BuildColorDirection(World& world, platform::Transform* parent) {
  GameObject& root = world.CreateObject("ColorDirection", parent, false);
  // A point: each arrow stamps this look at its screen point.
  root.AddComponent<platform::RectTransform>().SetSizeDelta(glm::vec2(0.0f));
  auto& arrow = root.AddComponent<ColorDirectionLook>();
  GameObject& holder = ui::Rect(world, root, "Holder", ui::kCentre, {0, 0}, glm::vec2(kArrowBadge));
  arrow.Holder = holder;
  // The pointer turns around the badge's centre; its arrow sits at the badge's rim.
  GameObject& direction = ui::Rect(world, holder, "Direction", ui::kCentre, {0, 0}, glm::vec2(0));
  arrow.Direction = direction;
  GameObject& pointer =
      ui::Rect(world, direction, "Arrow", ui::kCentre, {0.0f, kPointerReach}, glm::vec2(46.0f));
  ui::Image(pointer, "Arrow", ui::kSlate);
  ui::Shadow(pointer, {1.0f, 1.0f, 1.0f, 0.8f}, {0.0f, -3.0f});
  GameObject& badge = ui::Rect(world, holder, "Badge", ui::kCentre, {0, 0}, glm::vec2(kArrowBadge));
  arrow.BackgroundColor = ui::Image(badge, "Circle", kTrashTint);
  ui::Shadow(badge);
  // The colour look: a white rim; the trash-can look: the bin icon.
  GameObject& colour =
      ui::Rect(world, holder, "Color", ui::kCentre, {0, 0}, glm::vec2(kArrowBadge));
  ui::Image(colour, "Ring", ui::kCard);
  arrow.Color = colour;
  GameObject& trash =
      ui::Rect(world, holder, "Trash", ui::kCentre, {0, 0}, glm::vec2(kArrowBadge * 0.62f), false);
  ui::Image(trash, "Trash", ui::kCard);
  arrow.Trash = trash;
  return root;
}

GameObject& BuildBackpackColorUI(World& world, platform::Transform* parent) {
  GameObject& root = world.CreateObject("BackpackColorUI", parent, false);
  root.AddComponent<platform::RectTransform>().SetSizeDelta(glm::vec2(kCounterBadge));
  auto& counter = root.AddComponent<BackpackColorUI>();
  GameObject& badge =
      ui::Rect(world, root, "Background", ui::kCentre, {0, 0}, glm::vec2(kCounterBadge));
  counter.Background = ui::Image(badge, "Circle", ui::kMuted);
  ui::Shadow(badge);
  // The ring's track, then the painted share drawn over it clockwise from the top.
  GameObject& track =
      ui::Rect(world, root, "Track", ui::kCentre, {0, 0}, glm::vec2(kCounterBadge - 10.0f));
  ui::Image(track, "Ring", {1.0f, 1.0f, 1.0f, 0.35f});
  GameObject& clock =
      ui::Rect(world, root, "Clock", ui::kCentre, {0, 0}, glm::vec2(kCounterBadge - 10.0f));
  auto& fill = ui::Image(clock, "Ring", ui::kCard);
  fill.fillMethod = platform::UIImage::FillMethod::Radial360;
  fill.fillAmount = 0.0f;
  counter.ColorPercentageClock = fill;
  GameObject& number =
      ui::Rect(world, root, "Number", ui::kCentre, {0.0f, 2.0f}, {kCounterBadge, 60.0f});
  counter.ColorNumber = ui::Text(number, "", 44.0f, ui::kCard);
  ui::Shadow(number, {0.0f, 0.0f, 0.0f, 0.35f}, {0.0f, -3.0f});
  // The colour's symbol on a small white disc at the badge's upper right.
  GameObject& disc = ui::Rect(world, root, "SymbolBadge", ui::kCentre,
                              glm::vec2(kCounterBadge * 0.38f), glm::vec2(44.0f));
  ui::Shadow(disc, {0.0f, 0.0f, 0.0f, 0.18f}, {0.0f, -2.0f});
  GameObject& symbol = ui::Rect(world, disc, "Symbol", ui::kCentre, {0, 0}, glm::vec2(30.0f));
  ui::Image(symbol, "", ui::kSlate);
  auto& symbolBadge = symbol.AddComponent<SymbolBadge>();
  symbolBadge.Badge = ui::Image(disc, "Circle", ui::kCard);
  symbolBadge.number = [owner = platform::Ref<BackpackColorUI>(counter)] {
    return owner && owner->ConnectedClass ? owner->ConnectedClass->id : -1;
  };
  // The share under the badge, on a small white tag so it reads over any floor.
  GameObject& tag =
      ui::Rect(world, root, "Tag", ui::kBottom, {0.5f, 1.0f}, {0.0f, -4.0f}, {86.0f, 40.0f}, true);
  ui::Image(tag, "Pill", ui::kCard);
  ui::Shadow(tag, {0.0f, 0.0f, 0.0f, 0.18f}, {0.0f, -3.0f});
  GameObject& percentage = ui::Stretch(world, tag, "Percentage");
  counter.ColorPercentage = ui::Text(percentage, "%0", 28.0f, ui::kSlate);
  return root;
}

void BuildHud(World& world, GameObject& hud, UIManager& uiManager) {
  // The arrows first: everything else of the display is drawn over them.
  GameObject& arrows = ui::Stretch(world, hud, "Arrows");
  uiManager.ColorDirectionParent = arrows;

  GameObject& strip =
      ui::Rect(world, hud, "BackpackColors", ui::kTop, {0.5f, 1.0f}, {0.0f, kStripTop},
               {720.0f - 2.0f * ui::kSafeMargin, kCounterBadge}, true);
  strip.AddComponent<UIRowLayout>().cellWidth = kCounterSpacing;
  uiManager.BackpackColorUIParent = strip;

  // The gauge sits in the top band, under the money counter (left) and above the strip's
  // row, so it covers neither the picture below the band nor the character at a printer.
  GameObject& gauge = ui::Rect(world, hud, "BackpackIdenticator", ui::kTopLeft, {0.0f, 1.0f},
                               {ui::kSafeMargin, -(ui::kSafeMargin + ui::kTopButton + kGaugeGap)},
                               kGaugeSize, true);
  gauge.AddComponent<HandedSide>();  // under the money counter, on whichever side it is
  auto& identicator = gauge.AddComponent<BackpackIdenticator>();
  GameObject& gaugeUi = ui::Stretch(world, gauge, "UI", 0.0f, false);
  identicator.UI = gaugeUi;
  GameObject& limited = ui::Stretch(world, gaugeUi, "Limited");
  ui::Image(limited, "Pill", ui::kCard);
  ui::Shadow(limited);
  GameObject& fillObject = ui::Stretch(world, limited, "Fill", 6.0f);
  auto& fill = ui::Image(fillObject, "Pill", kGaugeFill);
  fill.fillMethod = platform::UIImage::FillMethod::Horizontal;
  fill.fillAmount = 0.0f;
  identicator.Fill = fill;
  GameObject& max = ui::Stretch(world, limited, "Max", 0.0f, false);
  ui::Text(max, "MAX", 22.0f, ui::kCard);
  ui::Shadow(max, {0.0f, 0.0f, 0.0f, 0.35f}, {0.0f, -2.0f});
  identicator.Max = max;
  identicator.Limited = limited;
  GameObject& unlimited = ui::Stretch(world, gaugeUi, "Unlimited", 0.0f, false);
  ui::Image(unlimited, "Pill", ui::kCoinGold);
  ui::Shadow(unlimited);
  GameObject& sign = ui::Stretch(world, unlimited, "Text");
  ui::Text(sign, "UNLIMITED", 22.0f, ui::kCard);
  ui::Shadow(sign, {0.0f, 0.0f, 0.0f, 0.3f}, {0.0f, -2.0f});
  identicator.Unlimited = unlimited;
  uiManager.BackpackIdenticator = identicator;
}

void BuildJoystick(World& world, GameObject& root) {
  GameObject& object = ui::Stretch(world, root, "Joystick");
  auto& stick = object.AddComponent<platform::Joystick>();
  auto& visual = object.AddComponent<JoystickVisual>();
  visual.stick = stick;
  // The base spans the handle's range with the knob's half over it.
  const float baseSize = 2.0f * stick.handleRange + 60.0f;
  GameObject& base =
      ui::Rect(world, object, "Base", ui::kCentre, {0, 0}, glm::vec2(baseSize), false);
  ui::Image(base, "Circle", kJoystickBase);
  GameObject& knob = ui::Rect(world, object, "Knob", ui::kCentre, {0, 0}, glm::vec2(112.0f), false);
  ui::Image(knob, "Circle", kJoystickKnob);
  ui::Shadow(knob);
  visual.base = base;
  visual.knob = knob;
}

}  // namespace app::layout
