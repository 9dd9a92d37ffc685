// The level's interface, composed in code.
#include "app/level_interface.h"

#include "level/color_complete.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/joystick.h"
#include "platform/templates.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"
#include "platform/world.h"
#include "player/backpack_color_ui.h"
#include "player/backpack_identicator.h"
#include "player/color_direction.h"

using platform::GameObject;
using platform::Transform;
using platform::World;

namespace app {
namespace {

GameObject& UiChild(World& world, GameObject& parent, const char* name, bool active = true) {
  return world.CreateObject(name, &parent.transform(), active);
}

// An arrow of the heads-up display: a rotating pointer with a colour look and a trash-can look.
GameObject& BuildColorDirection(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("ColorDirection", parent, false);
  root.AddComponent<platform::RectTransform>();
  auto& arrow = root.AddComponent<ColorDirection>();
  GameObject& direction = UiChild(world, root, "Direction");
  direction.AddComponent<platform::RectTransform>();
  arrow.Direction = direction;
  GameObject& holder = UiChild(world, direction, "Holder");
  holder.AddComponent<platform::RectTransform>();
  arrow.Holder = holder;
  GameObject& colour = UiChild(world, holder, "Color");
  arrow.BackgroundColor = colour.AddComponent<platform::UIImage>();
  arrow.Color = colour;
  arrow.Trash = UiChild(world, holder, "Trash", false);
  return root;
}

// A colour's counter in the backpack strip: number, percentage and radial fill.
GameObject& BuildBackpackColorUI(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("BackpackColorUI", parent, false);
  root.AddComponent<platform::RectTransform>();
  auto& counter = root.AddComponent<BackpackColorUI>();
  counter.Background = root.AddComponent<platform::UIImage>();
  counter.ColorNumber = UiChild(world, root, "Number").AddComponent<platform::UIText>();
  counter.ColorPercentage = UiChild(world, root, "Percentage").AddComponent<platform::UIText>();
  auto& clock = UiChild(world, root, "Clock").AddComponent<platform::UIImage>();
  clock.fillMethod = platform::UIImage::FillMethod::Radial360;
  counter.ColorPercentageClock = clock;
  return root;
}

GameObject& Button(World& world, GameObject& parent, const char* name, bool active) {
  GameObject& go = UiChild(world, parent, name, active);
  go.AddComponent<platform::RectTransform>();
  go.AddComponent<platform::UIImage>();
  go.AddComponent<platform::UIButton>();
  return go;
}

}  // namespace

void RegisterInterfaceTemplates(World& world) {
  auto& templates = world.templates();
  templates.Register("ColorDirection", BuildColorDirection, /*storedActive=*/false);
  templates.Register("BackpackColorUI", BuildBackpackColorUI, /*storedActive=*/false);
}

// The level's interface: in-level root with the whole-picture buttons, the colour banner and
// the end-of-level screen.
void BuildLevelInterface(World& world) {
  GameObject& root = world.CreateObject("UIManager");
  root.AddComponent<platform::Canvas>();
  root.AddComponent<platform::RectTransform>();
  auto& ui = root.AddComponent<UIManager>();

  GameObject& ingame = UiChild(world, root, "Ingame");
  ingame.AddComponent<platform::RectTransform>();
  ui.Ingame = ingame;
  ui.Bigview = Button(world, ingame, "Bigview", false);
  ui.Return = Button(world, ingame, "Return", false);
  ui.ReturnMapButton = Button(world, ingame, "ReturnMap", true);
  GameObject& coin = UiChild(world, ingame, "CurrencyCoin");
  ui.CurrenctCoin = coin.AddComponent<platform::UIImage>();
  ui.PowerupButtonHolder = UiChild(world, ingame, "PowerupButtonHolder");
  ui.ActivePowerupHolder = UiChild(world, ingame, "ActivePowerupHolder");
  // Copies of the arrow and counter templates go under these holders.
  ui.ColorDirectionParent = UiChild(world, ingame, "Arrows");
  ui.BackpackColorUIParent = UiChild(world, ingame, "BackpackColors");
  GameObject& gauge = UiChild(world, ingame, "BackpackIdenticator");
  auto& identicator = gauge.AddComponent<BackpackIdenticator>();
  GameObject& gaugeUi = UiChild(world, gauge, "UI", false);
  auto& fill = gaugeUi.AddComponent<platform::UIImage>();
  fill.fillMethod = platform::UIImage::FillMethod::Horizontal;
  identicator.UI = gaugeUi;
  identicator.Fill = fill;
  identicator.Limited = UiChild(world, gaugeUi, "Limited");
  identicator.Unlimited = UiChild(world, gaugeUi, "Unlimited", false);
  ui.BackpackIdenticator = identicator;
  GameObject& joystick = UiChild(world, root, "Joystick");
  joystick.AddComponent<platform::RectTransform>();
  joystick.AddComponent<platform::Joystick>();

  GameObject& banner = UiChild(world, root, "ColorComplete");
  auto& colorComplete = banner.AddComponent<ColorComplete>();
  GameObject& panel = UiChild(world, banner, "Panel", false);
  panel.AddComponent<platform::RectTransform>();
  panel.AddComponent<platform::UIImage>();
  GameObject& text = UiChild(world, panel, "ColorText");
  colorComplete.Panel = panel;
  colorComplete.ColorText = text.AddComponent<platform::UIText>();
  ui.ColorComplete = colorComplete;

  GameObject& end = UiChild(world, root, "PaintComplete", false);
  end.AddComponent<platform::RectTransform>();
  auto& paintComplete = end.AddComponent<PaintComplete>();
  paintComplete.PaintingName = UiChild(world, end, "PaintingName").AddComponent<platform::UIText>();
  paintComplete.EarnedInRound = UiChild(world, end, "EarnedInRound").AddComponent<platform::UIText>();
  paintComplete.doubledmoney = UiChild(world, end, "doubledmoney").AddComponent<platform::UIText>();
  paintComplete.RewardedButton =
      Button(world, end, "RewardedButton", true).GetComponent<platform::UIButton>();
  paintComplete.Nothanks = Button(world, end, "Nothanks", false).GetComponent<platform::UIButton>();
  ui.PaintComplete = paintComplete;
}


}  // namespace app
