// The map tutorial's look (a pulsing ring with a soft glow over the block, a hand bobbing at
// its play button) and the compensation message's card, composed in code.
#include "app/map_overlays.h"

#include "app/ui_kit.h"
#include "map/map_manager.h"
#include "map/map_tutorial.h"
#include "map/persistent_ui_manager.h"
#include "map/progression_lost_message.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using platform::GameObject;
using platform::Transform;
using platform::World;

namespace app {
namespace {

constexpr platform::Color kMoRing{1.0f, 0.84f, 0.25f, 1.0f};
constexpr platform::Color kMoGlow{1.0f, 0.86f, 0.3f, 0.9f};
constexpr glm::vec2 kMoHandSize{120.0f, 120.0f};
constexpr glm::vec2 kMoCardSize{620.0f, 640.0f};
constexpr glm::vec2 kMoCollectSize{420.0f, 120.0f};

// The message: a dim backdrop that takes every press, and a white card with the title, the
// text, the gift and the button that collects it.
GameObject& MoBuildMessage(World& world, Transform* parent) {
  // A plain root the message holds at the origin; the canvas lies below it.
  GameObject& root = world.CreateObject("ProgressionLostMessage", parent, false);
  auto& message = root.AddComponent<ProgressionLostMessage>();
  GameObject& screen = world.CreateObject("Canvas", &root.transform());
  ui::ScreenCanvas(screen, kCompensationOrder);

  GameObject& backdrop = ui::Stretch(world, screen, "Backdrop");
  ui::SolidImage(backdrop, "", ui::Backdrop(0.55f));
  GameObject& card = ui::Rect(world, screen, "Card", ui::kCentre, {0.0f, 0.0f}, kMoCardSize);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});

  GameObject& title = ui::Rect(world, card, "Title", ui::kTop, {0.0f, -48.0f}, {560.0f, 80.0f});
  ui::Text(title, "A new map!", 60.0f, ui::kSlate);
  GameObject& body = ui::Rect(world, card, "Text", ui::kTop, {0.0f, -150.0f}, {540.0f, 200.0f});
  ui::Text(body,
           "The map has changed and your\nold progress could not be kept.\nHere is a gift to "
           "start again.",
           36.0f, ui::kMuted);

  GameObject& gift = ui::Rect(world, card, "Gift", ui::kTop, {0.0f, -370.0f}, {400.0f, 96.0f});
  GameObject& coin = ui::Rect(world, gift, "Coin", ui::kCentre, {-100.0f, 0.0f}, glm::vec2(88.0f));
  ui::Image(coin, "Coin", platform::kWhite);
  ui::Shadow(coin, {0.0f, 0.0f, 0.0f, 0.2f}, {0.0f, -4.0f});
  GameObject& amount = ui::Rect(world, gift, "Amount", ui::kCentre, {60.0f, 0.0f}, {220.0f, 96.0f});
  ui::Text(amount, "+" + std::to_string(ProgressionLostMessage::kCompensation), 68.0f, ui::kSlate,
           platform::UIText::Align::Left);

  GameObject& collect = ui::Rect(world, card, "Collect", ui::kBottom, {0.5f, 0.0f}, {0.0f, 44.0f},
                                 kMoCollectSize, true);
  ui::SolidImage(collect, "Pill", ui::kRewardGreen);
  ui::Shadow(collect, {0.10f, 0.38f, 0.16f, 0.9f}, {0.0f, -8.0f});
  auto& button = collect.AddComponent<platform::UIButton>();
  GameObject& label = ui::Stretch(world, collect, "Label");
  ui::Text(label, "Collect", 56.0f, ui::kCard);
  ui::Shadow(label, {0.0f, 0.0f, 0.0f, 0.25f}, {0.0f, -4.0f});
  platform::Ref<ProgressionLostMessage> self(message);
  button.onClick = [self] {
    if (self) self->GrabCompensention();
  };
  message.CollectButton = button;
  return root;
}

}  // namespace

void BuildMapTutorial(World& world, GameObject& mapObject, MapManager& manager) {
  GameObject& root = world.CreateObject("MapTutorial", &mapObject.transform(), false);
  ui::ScreenCanvas(root, kMapTutorialOrder);
  auto& tutorial = root.AddComponent<MapTutorial>();

  // Sized and placed over the block every frame by the tutorial; nothing here takes a press,
  // so the tap goes through to the block.
  // The glow peaks just outside the block's corners (the highlight is twice the block's size);
  // the ring inside it pulses.
  GameObject& point = ui::Rect(world, root, "Point", ui::kCentre, {0.0f, 0.0f}, glm::vec2(100.0f));
  tutorial.point = ui::Image(point, "GlowRing", kMoGlow);
  GameObject& ring = ui::Stretch(world, point, "Ring");
  auto* ringRect = ring.GetComponent<platform::RectTransform>();
  ringRect->SetAnchorMin(glm::vec2(0.09f));
  ringRect->SetAnchorMax(glm::vec2(0.91f));
  ringRect->SetSizeDelta(glm::vec2(0.0f));
  tutorial.glow = ui::Image(ring, "ThinRing", kMoRing);

  // The hand's root sits on the play button; its image points up at it from below.
  GameObject& hand = ui::Rect(world, root, "Hand", ui::kCentre, {0.0f, 0.0f}, glm::vec2(0.0f));
  GameObject& image =
      ui::Rect(world, hand, "Image", ui::kCentre, {0.5f, 1.0f}, {12.0f, 0.0f}, kMoHandSize, true);
  ui::Image(image, "Hand", platform::kWhite);
  ui::Shadow(image, {0.0f, 0.0f, 0.0f, 0.35f}, {4.0f, -6.0f});
  tutorial.hand = hand.GetComponent<platform::RectTransform>();
  manager.MapTutorial = tutorial;
}

void RegisterMapOverlayTemplates(World& world) {
  world.templates().Register(ProgressionLostMessage::kTemplateName, MoBuildMessage);
}

void BuildCompensationTemplate(World& world, GameObject& persistentRoot,
                               PersistentUIManager& manager) {
  GameObject& held = MoBuildMessage(world, &persistentRoot.transform());
  manager.NewMapProgressionLost = held.GetComponent<ProgressionLostMessage>();
}

}  // namespace app
