// The powerups' templates and the little components that give them life on screen.
#include "app/powerup_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/look/blob_shadow.h"
#include "app/look/stack_sway.h"
#include "app/look/world_canvas.h"
#include "app/ui_kit.h"
#include "app/ui_widgets.h"
#include "game/game_manager.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/particles.h"
#include "platform/ui/ui_rect.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "powerups/powerup.h"
#include "powerups/powerup_button.h"

using platform::Color;
using platform::GameObject;
using platform::Transform;
using platform::World;

namespace app {
// A named namespace rather than an unnamed one: the sources compile in batches, and these
// short helper names must not meet those of the level's layout.
namespace powerup_parts {

constexpr Color kBombRed{0.95f, 0.36f, 0.20f, 1.0f};
constexpr Color kRefillBlue{0.25f, 0.68f, 0.96f, 1.0f};
constexpr Color kRainbowViolet{0.62f, 0.40f, 0.95f, 1.0f};
constexpr Color kBackpackOrange{0.98f, 0.58f, 0.16f, 1.0f};
constexpr Color kSpeedGreen{0.26f, 0.80f, 0.42f, 1.0f};
constexpr Color kCoinsGold{1.0f, 0.76f, 0.14f, 1.0f};
constexpr Color kAdBlue{0.24f, 0.42f, 0.92f, 1.0f};
constexpr Color kTrack{0.0f, 0.0f, 0.0f, 0.14f};

// The bomb's fuse: it swells and pulses ever faster, then blows at kBlastSeconds.
constexpr float kBlastSeconds = 0.6f;
constexpr int kBlastSpecks = 44;

// Reference pixels of the screen button and of the popup's card.
constexpr float kButtonSide = 120.0f;
constexpr glm::vec2 kPopupCard{560.0f, 300.0f};
constexpr float kPopupAbove = 230.0f;  // the card's bottom edge over the screen's
constexpr float kBadgeSide = 100.0f;

GameObject& Child(World& world, GameObject& parent, const char* name, bool active = true) {
  return world.CreateObject(name, &parent.transform(), active);
}

// A radial ring that empties as an offer's time runs out, over a faint track.
platform::UIImage& TimeoutRing(World& world, GameObject& parent, GameObject& host, float side,
                               const Color& color) {
  GameObject& track = ui::Rect(world, parent, "Track", ui::kCentre, {0, 0}, glm::vec2(side));
  ui::Image(track, "Ring", kTrack);
  GameObject& ringObject = ui::Rect(world, parent, "Ring", ui::kCentre, {0, 0}, glm::vec2(side));
  platform::UIImage& ring = ui::Image(ringObject, "Ring", color);
  ring.fillMethod = platform::UIImage::FillMethod::Radial360;
  ring.fillAmount = 1.0f;
  host.AddComponent<OfferTimeout>().ring = ring;
  return ring;
}

// A small pill with a word on it ("FREE").
GameObject& WordPill(World& world, GameObject& parent, const char* name, glm::vec2 anchor,
                     glm::vec2 position, glm::vec2 size, const char* word, const Color& fill) {
  GameObject& pill = ui::Rect(world, parent, name, anchor, {0.5f, 0.5f}, position, size, true);
  ui::Image(pill, "Pill", fill);
  ui::Shadow(pill, {0.0f, 0.0f, 0.0f, 0.2f}, {0.0f, -3.0f});
  GameObject& text = ui::Stretch(world, pill, "Text");
  ui::Text(text, word, size.y * 0.62f, ui::kCard).raycastTarget = false;
  return pill;
}

// A small pill with the film icon: the offer plays a video.
GameObject& FilmPill(World& world, GameObject& parent, const char* name, glm::vec2 anchor,
                     glm::vec2 position, glm::vec2 size) {
  GameObject& pill = ui::Rect(world, parent, name, anchor, {0.5f, 0.5f}, position, size, true);
  ui::Image(pill, "Pill", kAdBlue);
  ui::Shadow(pill, {0.0f, 0.0f, 0.0f, 0.2f}, {0.0f, -3.0f});
  GameObject& icon = ui::Rect(world, pill, "Film", ui::kCentre, {0, 0}, glm::vec2(size.y * 0.8f));
  ui::Image(icon, "Film", ui::kCard);
  return pill;
}

// ---- effects ---------------------------------------------------------------------------------

struct EffectLook {
  const char* name;  // the kind and its template
  const char* visual;
  Color color;
  bool onGround;
};

constexpr EffectLook kPaintBombLook{"PaintBomb", "powerup-bomb", kBombRed, true};
constexpr EffectLook kFillAgainLook{"FillAgain", "powerup-refill", kRefillBlue, true};
constexpr EffectLook kAllColorsLook{"AllColorsInOne", "powerup-rainbow", kRainbowViolet, false};
constexpr EffectLook kBackpackLook{"InfiniteBackpack", "powerup-backpack", kBackpackOrange, true};
constexpr EffectLook kSpeedLook{"RunMaxSpeed", "powerup-speed", kSpeedGreen, true};
constexpr EffectLook kCoinsLook{"X3Money", "powerup-coins", kCoinsGold, true};

template <class Kind>
Kind& EffectRoot(World& world, Transform* parent, const EffectLook& look, GameObject*& root) {
  root = &world.CreateObject(look.name, parent, false);
  auto& effect = root->AddComponent<Kind>();
  effect.PowerUpName = look.name;
  effect.onGround = look.onGround;
  effect.onScreen = true;
  effect.PopupColor = look.color;
  effect.Visual = look.visual;
  return effect;
}

// The bomb: the shell on the floor, the fuse's swell and pulse ("Explode"), and at its end the
// blast: the listener is told, specks burst out and the shell is gone.
constexpr float kBombRadius = 3.5f;

GameObject& BuildPaintBomb(World& world, Transform* parent) {
  GameObject* root = nullptr;
  auto& bomb = EffectRoot<PaintBomb>(world, parent, kPaintBombLook, root);
  // A blast about seven cells across: a good handful of a picture, not most of a small one.
  bomb.PaintRadius = kBombRadius;
  GameObject& shell = Child(world, *root, "Bomb");
  shell.AddComponent<platform::MeshRenderer>().meshName = "PaintBomb";
  BlobShadow::AddTo(world, shell, 1.0f);
  auto& listener = root->AddComponent<ExplodeListener>();
  bomb.ExplodeListener = listener;

  GameObject& blast = Child(world, *root, "Blast");
  blast.transform().SetLocalPosition({0.0f, 0.45f, 0.0f});
  auto& specks = blast.AddComponent<platform::ParticleSystem>();
  specks.SetCapacity(kBlastSpecks);
  specks.sprite = "Circle";
  specks.palette = {{1.0f, 0.55f, 0.12f, 1.0f}, {1.0f, 0.80f, 0.20f, 1.0f}, kBombRed};
  specks.velocity = {0.0f, 4.5f, 0.0f};
  specks.velocitySpread = {4.5f, 2.5f, 4.5f};
  specks.emitExtent = glm::vec3(0.2f);
  specks.gravity = {0.0f, -12.0f, 0.0f};
  specks.drag = 1.4f;
  specks.lifetimeMin = 0.45f;
  specks.lifetimeMax = 0.8f;
  specks.sizeStart = 0.36f;
  specks.sizeEnd = 0.08f;
  specks.fadeOut = 0.4f;

  auto& animator = root->AddComponent<platform::Animator>();
  platform::AnimationClip fuse("Explode", kBlastSeconds);
  fuse.Scale(shell.transform(), {{0.0f, glm::vec3(1.0f)},
                                 {0.12f, glm::vec3(1.12f)},
                                 {0.22f, glm::vec3(1.0f)},
                                 {0.32f, glm::vec3(1.2f)},
                                 {0.4f, glm::vec3(1.06f)},
                                 {0.47f, glm::vec3(1.3f)},
                                 {0.53f, glm::vec3(1.14f)},
                                 {kBlastSeconds, glm::vec3(1.45f)}});
  fuse.AddEvent(kBlastSeconds, "Explode");
  animator.AddClip(fuse);
  platform::Ref<ExplodeListener> told(listener);
  platform::Ref<platform::ParticleSystem> burst(specks);
  platform::Ref<GameObject> hidden(shell);
  animator.AddEventHandler("Explode", [told, burst, hidden] {
    if (told) told->Explode();
    if (burst) burst->Emit(kBlastSpecks);
    if (hidden) hidden->SetActive(false);
  });
  bomb.Animator = animator;
  return *root;
}

GameObject& BuildFillAgain(World& world, Transform* parent) {
  GameObject* root = nullptr;
  EffectRoot<FillAgain>(world, parent, kFillAgainLook, root);
  return *root;
}

// All colours in one: a soft glow under the runner, running round the rainbow.
GameObject& BuildAllColorsInOne(World& world, Transform* parent) {
  GameObject* root = nullptr;
  EffectRoot<AllColorsInOne>(world, parent, kAllColorsLook, root);
  root->AddComponent<FollowPlayer>();
  GameObject& glow = Child(world, *root, "Glow");
  glow.transform().SetLocalPosition({0.0f, BlobShadow::kLift * 0.5f, 0.0f});
  auto& sprite = glow.AddComponent<platform::SpriteRenderer>();
  sprite.sprite = "Glow";
  sprite.size = glm::vec2(2.6f);
  sprite.sortingOrder = 4;  // under the character's shadow
  sprite.color = kRainbowViolet;
  glow.AddComponent<HueCycle>().sprite = sprite;
  return *root;
}

GameObject& BuildInfiniteBackpack(World& world, Transform* parent) {
  GameObject* root = nullptr;
  EffectRoot<InfiniteBackpackPowerup>(world, parent, kBackpackLook, root);
  root->AddComponent<BackpackSwell>();
  return *root;
}

// Top speed: white and green specks left behind the runner's feet.
GameObject& BuildRunMaxSpeed(World& world, Transform* parent) {
  GameObject* root = nullptr;
  EffectRoot<RunMaxSpeed>(world, parent, kSpeedLook, root);
  root->AddComponent<FollowPlayer>();
  GameObject& trail = Child(world, *root, "Trail");
  auto& specks = trail.AddComponent<platform::ParticleSystem>();
  specks.SetCapacity(64);
  specks.sprite = "Circle";
  specks.palette = {platform::kWhite, {0.70f, 0.98f, 0.74f, 1.0f}, kSpeedGreen};
  specks.velocity = {0.0f, 1.2f, 0.0f};
  specks.velocitySpread = {0.5f, 0.5f, 0.5f};
  specks.emitExtent = {0.3f, 0.1f, 0.3f};
  specks.gravity = {0.0f, -1.5f, 0.0f};
  specks.drag = 2.0f;
  specks.lifetimeMin = 0.35f;
  specks.lifetimeMax = 0.6f;
  specks.sizeStart = 0.18f;
  specks.sizeEnd = 0.04f;
  specks.fadeOut = 0.5f;
  root->AddComponent<TrailEmitter>().particles = specks;
  return *root;
}

// Triple coins: a gold "x3" floating over the runner's head.
GameObject& BuildX3Money(World& world, Transform* parent) {
  GameObject* root = nullptr;
  EffectRoot<X3Money>(world, parent, kCoinsLook, root);
  root->AddComponent<FollowPlayer>();
  GameObject& label = Child(world, *root, "Label");
  label.transform().SetLocalPosition({0.0f, 2.35f, 0.0f});
  auto& text = label.AddComponent<platform::TextLabel>();
  text.text = "x3";
  text.fontSize = 0.6f;
  text.color = kCoinsGold;
  auto& bob = label.AddComponent<Bob>();
  bob.amplitude = 0.08f;
  bob.periodSeconds = 1.2f;
  return *root;
}

// ---- offers ----------------------------------------------------------------------------------

// A pick-up lying on a floor point: a trigger the runner steps into, and floating over it a
// coloured disc with the kind's picture, its face (free or a video) and the ring of the time
// the offer has left, bobbing gently over a soft shadow.
constexpr float kPickupCanvasScale = 0.017f;

GameObject& BuildGroundButton(World& world, Transform* parent, const glm::vec3& cameraOffset) {
  GameObject& root = world.CreateObject("PowerupButtonGround", parent, false);
  auto& button = root.AddComponent<PowerupButton>();
  auto& volume = root.AddComponent<platform::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {1.6f, 2.0f, 1.6f};
  volume.center = {0.0f, 1.0f, 0.0f};
  root.AddComponent<PowerupPickup>().button = button;

  GameObject& floating = Child(world, root, "Float");
  floating.transform().SetLocalPosition({0.0f, 0.8f, 0.0f});
  floating.AddComponent<Bob>();
  GameObject& canvas = WorldCanvas(world, floating, FacingFollowCamera(cameraOffset));
  // As wide as its volume: seen from the follow camera's height over a wide picture too.
  canvas.transform().SetLocalScale(glm::vec3(kPickupCanvasScale));
  GameObject& disc = ui::Rect(world, canvas, "background", ui::kCentre, {0, 0}, glm::vec2(96.0f));
  button.background = ui::Image(disc, "Circle", platform::kWhite);
  TimeoutRing(world, canvas, canvas, 118.0f, ui::kCard);
  GameObject& visual =
      ui::Rect(world, canvas, "PowerupVisual", ui::kCentre, {0.0f, 2.0f}, glm::vec2(60.0f));
  button.PowerupVisual = visual;
  GameObject& content =
      ui::Rect(world, canvas, "PowerupContent", ui::kCentre, {0.0f, 84.0f}, {200.0f, 30.0f});
  button.PowerupContent = ui::Text(content, "", 24.0f, ui::kSlate);
  button.PowerupContent->raycastTarget = false;
  button.Free = WordPill(world, canvas, "Free", ui::kCentre, {0.0f, -56.0f}, {76.0f, 30.0f}, "FREE",
                         ui::kRewardGreen);
  button.WithAd = FilmPill(world, canvas, "WithAd", ui::kCentre, {0.0f, -56.0f}, {60.0f, 30.0f});
  BlobShadow::AddTo(world, root, 1.3f);
  return root;
}

// The round button of the screen's holder: the kind's disc and picture, its name under it, its
// face at the upper right and the ring of the time the offer has left.
GameObject& BuildScreenButton(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("PowerupButtonUI", parent, false);
  auto& rect = root.AddComponent<platform::RectTransform>();
  rect.SetSizeDelta(glm::vec2(kButtonSide));
  auto& button = root.AddComponent<PowerupButton>();
  GameObject& disc =
      ui::Rect(world, root, "background", ui::kCentre, {0, 0}, glm::vec2(kButtonSide - 16.0f));
  button.background = ui::SolidImage(disc, "Circle", platform::kWhite);
  ui::Shadow(disc);
  auto& press = disc.AddComponent<platform::UIButton>();
  platform::Ref<PowerupButton> target(button);
  press.onClick = [target] {
    if (target) target->Run();
  };
  TimeoutRing(world, root, root, kButtonSide + 8.0f, ui::kCard);
  GameObject& visual =
      ui::Rect(world, root, "PowerupVisual", ui::kCentre, {0.0f, 4.0f}, glm::vec2(64.0f));
  button.PowerupVisual = visual;
  GameObject& content = ui::Rect(world, root, "PowerupContent", ui::kBottom, {0.5f, 1.0f},
                                 {0.0f, -6.0f}, {180.0f, 30.0f}, true);
  button.PowerupContent = ui::Text(content, "", 24.0f, ui::kSlate);
  button.PowerupContent->raycastTarget = false;
  ui::Shadow(content, {1.0f, 1.0f, 1.0f, 0.7f}, {0.0f, -2.0f});
  button.Free = WordPill(world, root, "Free", ui::kTopRight, {-10.0f, -8.0f}, {66.0f, 30.0f},
                         "FREE", ui::kRewardGreen);
  button.WithAd = FilmPill(world, root, "WithAd", ui::kTopRight, {-10.0f, -8.0f}, {54.0f, 30.0f});
  return root;
}

// The popup: a card low in the screen offering the kind for a while, its picture on the kind's
// disc, its name and duration, the countdown ring of the offer and a big button to take it.
GameObject& BuildPopupButton(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("PowerupButtonPopup", parent, false);
  auto& rect = root.AddComponent<platform::RectTransform>();
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({1.0f, 1.0f});
  rect.SetSizeDelta({0.0f, 0.0f});
  auto& button = root.AddComponent<PowerupButton>();
  auto& popup = root.AddComponent<PowerupPopup>();
  popup.PowerupButton = button;

  GameObject& card = ui::Rect(world, root, "Card", ui::kBottom, {0.5f, 0.0f}, {0.0f, kPopupAbove},
                              kPopupCard, true);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});
  auto& fade = root.AddComponent<FadeIn>();
  fade.group = root.AddComponent<platform::CanvasGroup>();
  fade.pop = card;
  fade.seconds = 0.3f;
  fade.popFrom = 0.85f;
  fade.slideFrom = 80.0f;

  // The kind: its disc and picture on the left.
  GameObject& disc = ui::Rect(world, card, "background", ui::kLeft, {0.5f, 0.5f}, {130.0f, 0.0f},
                              glm::vec2(190.0f), true);
  button.background = ui::Image(disc, "Circle", platform::kWhite);
  ui::Shadow(disc, {0.0f, 0.0f, 0.0f, 0.18f}, {0.0f, -5.0f});
  GameObject& visual = ui::Rect(world, card, "PowerupVisual", ui::kLeft, {0.5f, 0.5f},
                                {130.0f, 2.0f}, glm::vec2(120.0f), true);
  button.PowerupVisual = visual;

  // Its name and how long it lasts, over the button on the right.
  constexpr float kColumn = 115.0f;  // the right column's centre from the card's
  GameObject& content =
      ui::Rect(world, card, "PowerupContent", ui::kTop, {kColumn, -62.0f}, {300.0f, 64.0f});
  button.PowerupContent = ui::Text(content, "", 50.0f, ui::kSlate);
  GameObject& duration =
      ui::Rect(world, card, "TimerText", ui::kTop, {kColumn, -118.0f}, {300.0f, 40.0f});
  button.TimerText = ui::Text(duration, "30 SEC", 32.0f, ui::kMuted);

  // The press: a green pill, "Watch" with the film icon or "Free".
  GameObject& press = ui::Rect(world, card, "Button", ui::kBottom, {0.5f, 0.0f}, {kColumn, 30.0f},
                               {300.0f, 96.0f}, true);
  ui::SolidImage(press, "Pill", ui::kRewardGreen);
  ui::Shadow(press, {0.10f, 0.38f, 0.16f, 0.9f}, {0.0f, -7.0f});
  auto& pressButton = press.AddComponent<platform::UIButton>();
  popup.Button = pressButton;
  platform::Ref<PowerupPopup> target(popup);
  pressButton.onClick = [target] {
    if (target) target->Click();
  };
  GameObject& withAd = ui::Stretch(world, press, "WithAd");
  GameObject& film = ui::Rect(world, withAd, "Film", ui::kLeft, {0.5f, 0.5f}, {70.0f, 0.0f},
                              glm::vec2(64.0f), true);
  ui::Image(film, "Film", ui::kCard);
  GameObject& watch = ui::Rect(world, withAd, "Text", ui::kCentre, {30.0f, 0.0f}, {190.0f, 80.0f});
  ui::Text(watch, "Watch", 46.0f, ui::kCard).raycastTarget = false;
  button.WithAd = withAd;
  GameObject& free = ui::Stretch(world, press, "Free");
  ui::Text(free, "Free", 46.0f, ui::kCard).raycastTarget = false;
  button.Free = free;

  // The offer's countdown at the card's upper right: a ring emptying round the seconds left.
  GameObject& countdown = ui::Rect(world, card, "Countdown", ui::kTopRight, {0.5f, 0.5f},
                                   {-14.0f, -14.0f}, glm::vec2(76.0f), true);
  ui::Image(countdown, "Circle", ui::kCard);
  ui::Shadow(countdown, {0.0f, 0.0f, 0.0f, 0.18f}, {0.0f, -4.0f});
  GameObject& track = ui::Rect(world, countdown, "Track", ui::kCentre, {0, 0}, glm::vec2(70.0f));
  ui::Image(track, "Ring", kTrack);
  GameObject& fill = ui::Rect(world, countdown, "Fill", ui::kCentre, {0, 0}, glm::vec2(70.0f));
  popup.Fill = ui::Image(fill, "Ring", kBombRed);
  popup.Fill->fillMethod = platform::UIImage::FillMethod::Radial360;
  GameObject& seconds = ui::Stretch(world, countdown, "TimerText");
  popup.TimerText = ui::Text(seconds, "", 28.0f, ui::kSlate);
  popup.TimerText->raycastTarget = false;
  return root;
}

// The badge of a running effect in the holder at the top left: the kind's picture on a dark
// disc, the seconds left on a pill over its lower edge.
GameObject& BuildActiveBadge(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("ActivePowerupIdenticator", parent, false);
  root.AddComponent<platform::RectTransform>().SetSizeDelta(glm::vec2(kBadgeSide));
  auto& badge = root.AddComponent<ActivePowerupIdenticator>();
  GameObject& disc = ui::Rect(world, root, "Disc", ui::kCentre, {0.0f, 6.0f}, glm::vec2(88.0f));
  ui::Image(disc, "Circle", {ui::kSlate.r, ui::kSlate.g, ui::kSlate.b, 0.85f});
  ui::Shadow(disc);
  GameObject& rim = ui::Rect(world, disc, "Rim", ui::kCentre, {0, 0}, glm::vec2(88.0f));
  ui::Image(rim, "ThinRing", {1.0f, 1.0f, 1.0f, 0.8f});
  GameObject& visual =
      ui::Rect(world, root, "visualPoint", ui::kCentre, {0.0f, 10.0f}, glm::vec2(54.0f));
  badge.visualPoint = visual;
  GameObject& pill = ui::Rect(world, root, "TimePill", ui::kBottom, {0.5f, 0.5f}, {0.0f, 6.0f},
                              {72.0f, 30.0f}, true);
  ui::Image(pill, "Pill", ui::kSlate);
  GameObject& time = ui::Stretch(world, pill, "Time");
  badge.Time = ui::Text(time, "", 24.0f, ui::kCard);
  badge.Time->raycastTarget = false;
  ui::Shadow(time, {0.0f, 0.0f, 0.0f, 0.35f}, {0.0f, -2.0f});
  return root;
}

// The floor points of the pick-ups: the band between the picture (from z = 0 toward −z) and
// the first printer row's volumes (from z ≈ 1.9), which every run between them crosses. The
// outer pair stays inside the recyclers' x and short of their volumes (from z ≈ 1.75); the
// inner pair stays off the runner's start.
constexpr glm::vec3 kPowerupPoints[] = {
    {-4.9f, 0.0f, 0.95f}, {4.9f, 0.0f, 0.95f}, {-2.4f, 0.0f, 1.05f}, {2.4f, 0.0f, 1.05f}};

// HSV (all 0..1) to RGB.
glm::vec3 Hue(float hue, float saturation) {
  const glm::vec3 k(0.0f, 2.0f / 3.0f, 1.0f / 3.0f);
  glm::vec3 rgb;
  for (int i = 0; i < 3; ++i) {
    const float x = std::abs(std::fmod(hue + k[i], 1.0f) * 6.0f - 3.0f) - 1.0f;
    rgb[i] = 1.0f - saturation + saturation * std::clamp(x, 0.0f, 1.0f);
  }
  return rgb;
}

}  // namespace powerup_parts

using powerup_parts::Hue;

// ---- components ------------------------------------------------------------------------------

void PowerupPickup::OnTriggerEnter(platform::Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (PowerupButton* target = button.get()) target->Run();
}

void OfferTimeout::Start() {
  if (const PowerupManager* manager = PowerupManager::instance.get())
    timeoutSeconds = static_cast<float>(manager->powerUpTimeout);
}

void OfferTimeout::Update() {
  standSeconds += world().time().deltaTime;
  if (platform::UIImage* image = ring.get()) {
    const float left = timeoutSeconds > 0.0f ? 1.0f - standSeconds / timeoutSeconds : 0.0f;
    image->fillAmount = std::clamp(left, 0.0f, 1.0f);
  }
}

void Bob::LateUpdate() {
  if (!restKnown_) {
    rest_ = transform().localPosition();
    restKnown_ = true;
  }
  time_ = std::fmod(time_ + world().time().deltaTime, std::max(periodSeconds, 1e-3f));
  const float phase = time_ / std::max(periodSeconds, 1e-3f) * 6.2831853f;
  transform().SetLocalPosition(rest_ + glm::vec3(0.0f, amplitude * std::sin(phase), 0.0f));
}

void FollowPlayer::LateUpdate() {
  if (PlayerController* player = PlayerController::Current())
    transform().SetPosition(player->transform().position() + offset);
}

void TrailEmitter::LateUpdate() {
  const glm::vec3 at = transform().position();
  if (!placed_) {
    last_ = at;
    placed_ = true;
    return;
  }
  glm::vec3 moved = at - last_;
  moved.y = 0.0f;
  last_ = at;
  owed_ += glm::length(moved) * perUnit;
  const int count = static_cast<int>(owed_);
  if (count <= 0) return;
  owed_ -= static_cast<float>(count);
  if (platform::ParticleSystem* specks = particles.get())
    specks->EmitAt(at + glm::vec3(0.0f, 0.15f, 0.0f), std::min(count, 8));
}

void BackpackSwell::OnEnable() {
  if (swollen_) return;
  PlayerController* player = PlayerController::Current();
  ::Backpack* backpack = player ? player->Backpack.get() : nullptr;
  if (!backpack) return;
  GameObject& pack = backpack->gameObject();
  Transform& at = pack.transform();
  // A landing sheet's squash may be under way: the size goes from the rest the sway knows.
  world().Get<platform::TweenManager>().Kill(at);
  StackSway* sway = pack.GetComponent<StackSway>();
  restScale_ = sway && sway->started() ? sway->restScale() : at.localScale();
  if (sway) sway->swell = factor;
  at.SetLocalScale(restScale_ * factor);
  pack_ = pack;
  swollen_ = true;
}

void BackpackSwell::OnDisable() {
  if (!swollen_) return;
  swollen_ = false;
  GameObject* pack = pack_.get();
  pack_ = {};
  if (!pack) return;
  world().Get<platform::TweenManager>().Kill(pack->transform());
  if (StackSway* sway = pack->GetComponent<StackSway>()) sway->swell = 1.0f;
  pack->transform().SetLocalScale(restScale_);
}

void HueCycle::LateUpdate() {
  phase_ = std::fmod(phase_ + world().time().deltaTime * turnsPerSecond, 1.0f);
  if (platform::SpriteRenderer* target = sprite.get()) {
    const glm::vec3 rgb = Hue(phase_, saturation);
    target->color = {rgb.r, rgb.g, rgb.b, alpha};
  }
}

// ---- registration ----------------------------------------------------------------------------

void RegisterPowerupTemplates(World& world, const glm::vec3& cameraOffset) {
  using namespace powerup_parts;
  auto& templates = world.templates();
  templates.Register(kPaintBombLook.name, BuildPaintBomb, /*storedActive=*/false);
  templates.Register(kFillAgainLook.name, BuildFillAgain, /*storedActive=*/false);
  templates.Register(kAllColorsLook.name, BuildAllColorsInOne, /*storedActive=*/false);
  templates.Register(kBackpackLook.name, BuildInfiniteBackpack, /*storedActive=*/false);
  templates.Register(kSpeedLook.name, BuildRunMaxSpeed, /*storedActive=*/false);
  templates.Register(kCoinsLook.name, BuildX3Money, /*storedActive=*/false);
  templates.Register(
      "PowerupButtonGround",
      [cameraOffset](World& w, Transform* parent) -> GameObject& {
        return BuildGroundButton(w, parent, cameraOffset);
      },
      /*storedActive=*/false);
  templates.Register("PowerupButtonUI", BuildScreenButton, /*storedActive=*/false);
  templates.Register("PowerupButtonPopup", BuildPopupButton, /*storedActive=*/false);
  templates.Register("ActivePowerupIdenticator", BuildActiveBadge, /*storedActive=*/false);
}

void BuildPowerupPoints(World& world, GameObject& scene, GameManager& gm) {
  for (const glm::vec3& at : powerup_parts::kPowerupPoints) {
    GameObject& point = world.CreateObject("PowerupPoint", &scene.transform());
    point.transform().SetPosition(at);
    gm.powerupPoints.emplace_back(point);
  }
}

}  // namespace app
