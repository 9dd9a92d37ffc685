// The persistent interface composed in code: the screen-space root and the money pill.
#include "app/persistent_interface.h"

#include "app/look/aid_views.h"
#include "app/map_overlays.h"
#include "app/ui_kit.h"
#include "map/persistent_ui_manager.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using platform::GameObject;
using platform::World;

namespace app {
namespace {

// The money counter: the coin (which pulses as coins land) and the amount, on a white pill, in
// the top bar's left corner.
void BuildMoneyPill(World& world, GameObject& root, PersistentUIManager& manager) {
  GameObject& bar = ui::Stretch(world, root, "TopBar");
  GameObject& pill = ui::Rect(world, bar, "Money", ui::kTopLeft,
                              {ui::kSafeMargin, -ui::kSafeMargin}, {264.0f, ui::kTopButton});
  // Left-handed, the top bar's buttons take this corner and the counter goes right.
  pill.AddComponent<HandedSide>();
  ui::Image(pill, "Pill", ui::kCard);
  ui::Shadow(pill);
  GameObject& coin = ui::Rect(world, pill, "CurrencyCoin", ui::kLeft, {0.5f, 0.5f}, {48.0f, 0.0f},
                              glm::vec2(72.0f), true);
  manager.CurrencyCoin = ui::Image(coin, "Coin", platform::kWhite);
  GameObject& amount = ui::Rect(world, pill, "Amount", ui::kLeft, {0.0f, 0.5f}, {96.0f, 0.0f},
                                {156.0f, ui::kTopButton}, true);
  manager.CurrencyText = ui::Text(amount, "0", 44.0f, ui::kSlate, platform::UIText::Align::Left);
}

}  // namespace

void BuildPersistentInterface(World& world) {
  GameObject& root = world.CreateObject("PersistentUIManager");
  ui::ScreenCanvas(root, kPersistentInterfaceOrder);
  auto& manager = root.AddComponent<PersistentUIManager>();
  if (PersistentUIManager::instance.get() != &manager) return;  // a later copy removes itself
  manager.CanvasRectTransform = root.GetComponent<platform::RectTransform>();
  // First, so the money counter stays over it.
  GameObject& curtain = ui::Stretch(world, root, "Curtain", 0.0f, false);
  manager.Curtain = ui::Image(curtain, "", {0.97f, 0.95f, 0.90f, 1.0f});
  BuildMoneyPill(world, root, manager);
  BuildCompensationTemplate(world, root, manager);
}

}  // namespace app
