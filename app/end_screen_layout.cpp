// The colour-complete banner and the end-of-level screen: backdrop, card with the picture's
// name, the coins earned, the big rewarded button with the tripled reward and "No thanks", and
// the confetti over it all, and the replay's button and bar.
#include <functional>

#include "app/end_confetti.h"
#include "app/interface_layout.h"
#include "app/ui_kit.h"
#include "app/ui_widgets.h"
#include "level/color_complete.h"
#include "map/paint_complete.h"
#include "map/replay_screen.h"
#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/particles.h"

using platform::GameObject;
using platform::World;

namespace app::layout {
namespace {

constexpr glm::vec2 kBannerSize{600.0f, 116.0f};
// Below the counters strip and the gauge: the middle of the screen stays on the character.
constexpr float kBannerY = -430.0f;
constexpr glm::vec2 kEndCardSize{640.0f, 520.0f};
constexpr glm::vec2 kRewardedSize{540.0f, 136.0f};
// The confetti: as many pieces as the pool holds, born this far below the top of the screen.
constexpr int kConfettiPieces = 120;
constexpr float kConfettiDrop = 260.0f;

// A row of three gold stars crowning the card.
void Stars(World& world, GameObject& card, GameObject& screen) {
  struct Star {
    float x, y, size;
  };
  constexpr Star kStars[] = {
      {-120.0f, -10.0f, 92.0f}, {0.0f, 14.0f, 120.0f}, {120.0f, -10.0f, 92.0f}};
  GameObject& row = ui::Rect(world, card, "Stars", ui::kTop, {0.0f, 0.0f}, {360.0f, 120.0f});
  auto& pop = screen.AddComponent<PopInTurn>();
  for (const Star& star : kStars) {
    GameObject& icon =
        ui::Rect(world, row, "Star", ui::kCentre, {star.x, star.y}, glm::vec2(star.size));
    ui::Image(icon, "Star", ui::kCoinGold);
    ui::Shadow(icon);
    pop.items.emplace_back(icon);
  }
}

// Confetti over the whole screen, card included, bursting from above the card each time the
// screen opens: canvas space, in reference pixels, on real time.
void Confetti(World& world, GameObject& screen) {
  GameObject& spout =
      ui::Rect(world, screen, "Confetti", ui::kTop, {0.0f, -kConfettiDrop}, glm::vec2(0.0f));
  auto& particles = spout.AddComponent<platform::ParticleSystem>();
  particles.space = platform::ParticleSystem::Space::Screen;
  particles.SetCapacity(kConfettiPieces);
  particles.sprite = "Confetti";
  particles.velocity = {0.0f, 260.0f, 0.0f};
  particles.velocitySpread = {300.0f, 280.0f, 0.0f};
  particles.emitExtent = {300.0f, 30.0f, 0.0f};
  particles.gravity = {0.0f, -760.0f, 0.0f};
  particles.drag = 1.1f;
  particles.lifetimeMin = 2.2f;
  particles.lifetimeMax = 3.4f;
  particles.sizeStart = 28.0f;
  particles.sizeEnd = 22.0f;
  particles.aspect = 0.5f;
  particles.fadeOut = 0.25f;
  particles.spinMin = -620.0f;
  particles.spinMax = 620.0f;
  particles.randomAngle = true;
  particles.unscaledTime = true;
  auto& confetti = spout.AddComponent<EndConfetti>();
  confetti.particles = particles;
  confetti.burst = kConfettiPieces;
}

// The replay: a round button on the card's corner; while it plays, the card and the dim step
// away and a bar at the bottom offers Save and Done; a tap anywhere else ends it too.
void ReplayControls(World& world, GameObject& end, GameObject& card, GameObject& backdrop) {
  auto& replay = end.AddComponent<ReplayScreen>();
  platform::Ref<ReplayScreen> self(replay);
  GameObject& replayButton =
      ui::RoundButton(
          world, card, "ReplayButton", "Play", ui::kTopLeft, {78.0f, -78.0f}, 96.0f, true,
          [self] {
            if (self) self->Replay();
          },
          ui::kCard, ui::kRewardGreen)
          .gameObject();
  ui::Shadow(replayButton);
  GameObject& replayLabel = ui::Rect(world, replayButton, "Label", ui::kBottom, {0.5f, 1.0f},
                                     {0.0f, -4.0f}, {160.0f, 40.0f}, true);
  ui::Text(replayLabel, "Replay", 30.0f, ui::kMuted);

  GameObject& bar = ui::Stretch(world, end, "ReplayBar", 0.0f, false);
  // Under the bar's buttons: a tap on the picture (or anywhere) ends the replay.
  GameObject& catcher = ui::Stretch(world, bar, "Catcher");
  ui::SolidImage(catcher, "", {0.0f, 0.0f, 0.0f, 0.0f});
  catcher.AddComponent<platform::UIButton>().onClick = [self] {
    if (self) self->EndReplay();
  };
  GameObject& panel = ui::Rect(world, bar, "Panel", ui::kBottom, {0.5f, 0.0f}, {0.0f, 40.0f},
                               {640.0f, 200.0f}, true);
  ui::SolidImage(panel, "Panel", ui::kCard);
  ui::Shadow(panel, ui::kSoftShadow, {0.0f, -10.0f});
  GameObject& status = ui::Rect(world, panel, "Status", ui::kTop, {0.0f, -24.0f}, {600.0f, 44.0f});
  replay.Status = ui::Text(status, "", 32.0f, ui::kMuted);
  // A pill with its word, side by side with the other.
  auto pill = [&](const char* name, float x, platform::Color fill, platform::Color ink,
                  std::function<void()> onClick) -> platform::UIButton& {
    GameObject& object = ui::Rect(world, panel, name, ui::kBottom, {x, 24.0f}, {260.0f, 96.0f});
    ui::SolidImage(object, "Pill", fill);
    ui::Shadow(object, {0.0f, 0.0f, 0.0f, 0.18f}, {0.0f, -6.0f});
    GameObject& text = ui::Stretch(world, object, "Text");
    ui::Text(text, name, 44.0f, ink);
    auto& button = object.AddComponent<platform::UIButton>();
    button.onClick = std::move(onClick);
    return button;
  };
  replay.SaveButton = pill("Save", -150.0f, ui::kRewardGreen, ui::kCard, [self] {
    if (self) self->Save();
  });
  pill("Done", 150.0f, ui::kCard, ui::kSlate, [self] {
    if (self) self->EndReplay();
  });
  replay.Bar = bar;
  replay.Hidden = {platform::Ref<GameObject>(card), platform::Ref<GameObject>(backdrop)};
}

}  // namespace

void BuildColorBanner(World& world, GameObject& root, UIManager& uiManager) {
  GameObject& banner = ui::Stretch(world, root, "ColorComplete");
  auto& colorComplete = banner.AddComponent<ColorComplete>();
  GameObject& panel = ui::Rect(world, banner, "Panel", ui::kTop, {0.5f, 0.5f}, {0.0f, kBannerY},
                               kBannerSize, false);
  colorComplete.Card = ui::Image(panel, "Panel", ui::kCard);
  ui::Shadow(panel);
  GameObject& badge = ui::Rect(world, panel, "Badge", ui::kLeft, {0.5f, 0.5f}, {70.0f, 0.0f},
                               glm::vec2(84.0f), true);
  colorComplete.Accent = ui::Image(badge, "Circle", ui::kRewardGreen);
  GameObject& check = ui::Rect(world, badge, "Check", ui::kCentre, {0, 0}, glm::vec2(52.0f));
  colorComplete.Tick = ui::Image(check, "Check", ui::kCard);
  GameObject& text = ui::Rect(world, panel, "ColorText", ui::kCentre, {44.0f, 0.0f},
                              {kBannerSize.x - 150.0f, kBannerSize.y});
  colorComplete.ColorText = ui::Text(text, "", 44.0f, ui::kSlate);
  ui::Shadow(text, {0.0f, 0.0f, 0.0f, 0.3f}, {0.0f, -3.0f});
  colorComplete.Panel = panel;
  auto& chime = banner.AddComponent<platform::AudioSource>();
  chime.clip = platform::AudioClip::Synthesize("chime");
  colorComplete.CompleteSound = chime;
  uiManager.ColorComplete = colorComplete;
}

void BuildEndScreen(World& world, GameObject& root, UIManager& uiManager) {
  GameObject& end = ui::Stretch(world, root, "PaintComplete", 0.0f, false);
  auto& paintComplete = end.AddComponent<PaintComplete>();
  end.AddComponent<StepAside>();
  // The dim takes the pointers: nothing under the screen moves while it is up.
  GameObject& backdrop = ui::Stretch(world, end, "Backdrop");
  ui::SolidImage(backdrop, "", ui::Backdrop(0.30f));

  // The card sits low: the finished picture stays in view above it.
  GameObject& card =
      ui::Rect(world, end, "Card", ui::kBottom, {0.5f, 0.0f}, {0.0f, 40.0f}, kEndCardSize, true);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});
  // The dim fades in while the card slides up whole: nothing of the level shows through it.
  auto& fade = end.AddComponent<FadeIn>();
  fade.group = backdrop.AddComponent<platform::CanvasGroup>();
  fade.pop = card;
  fade.seconds = 0.35f;
  fade.popFrom = 0.96f;
  fade.slideFrom = 260.0f;
  Stars(world, card, end);

  GameObject& name =
      ui::Rect(world, card, "PaintingName", ui::kTop, {0.0f, -100.0f}, {580.0f, 72.0f});
  paintComplete.PaintingName = ui::Text(name, "", 60.0f, ui::kSlate);

  // Coins earned: the coin and the number, centred together.
  GameObject& earned = ui::Rect(world, card, "Earned", ui::kTop, {0.0f, -180.0f}, {400.0f, 84.0f});
  GameObject& coin = ui::Rect(world, earned, "Coin", ui::kCentre, {-80.0f, 0.0f}, glm::vec2(76.0f));
  ui::Image(coin, "Coin", platform::kWhite);
  ui::Shadow(coin, {0.0f, 0.0f, 0.0f, 0.2f}, {0.0f, -4.0f});
  GameObject& earnedText =
      ui::Rect(world, earned, "EarnedInRound", ui::kCentre, {70.0f, 0.0f}, {180.0f, 84.0f});
  paintComplete.EarnedInRound =
      ui::Text(earnedText, "0", 64.0f, ui::kSlate, platform::UIText::Align::Left);
  // Added after the screen's own component, so it starts from the number the screen wrote.
  end.AddComponent<CountUp>().text = paintComplete.EarnedInRound;

  // The rewarded button: the video icon, then the tripled reward with its coin.
  GameObject& rewarded =
      ui::Rect(world, card, "RewardedButton", ui::kTop, {0.0f, -290.0f}, kRewardedSize);
  ui::SolidImage(rewarded, "Pill", ui::kRewardGreen);
  ui::Shadow(rewarded, {0.10f, 0.38f, 0.16f, 0.9f}, {0.0f, -8.0f});
  auto& rewardedButton = rewarded.AddComponent<platform::UIButton>();
  GameObject& film = ui::Rect(world, rewarded, "Film", ui::kLeft, {0.5f, 0.5f}, {92.0f, 0.0f},
                              glm::vec2(80.0f), true);
  ui::Image(film, "Film", ui::kCard);
  GameObject& bonus =
      ui::Rect(world, rewarded, "doubledmoney", ui::kCentre, {10.0f, 0.0f}, {240.0f, 96.0f});
  paintComplete.doubledmoney =
      ui::Text(bonus, "0", 64.0f, ui::kCard, platform::UIText::Align::Right);
  ui::Shadow(bonus, {0.0f, 0.0f, 0.0f, 0.25f}, {0.0f, -4.0f});
  GameObject& bonusCoin = ui::Rect(world, rewarded, "Coin", ui::kRight, {0.5f, 0.5f},
                                   {-90.0f, 0.0f}, glm::vec2(72.0f), true);
  ui::Image(bonusCoin, "Coin", platform::kWhite);
  paintComplete.RewardedButton = rewardedButton;

  GameObject& decline = ui::Rect(world, card, "Nothanks", ui::kBottom, {0.5f, 0.0f}, {0.0f, 20.0f},
                                 {320.0f, 80.0f}, false);
  // A faint hit area: the text is the button.
  ui::SolidImage(decline, "Pill", {1.0f, 1.0f, 1.0f, 0.0f});
  auto& declineButton = decline.AddComponent<platform::UIButton>();
  GameObject& declineText = ui::Stretch(world, decline, "Text");
  ui::Text(declineText, "No thanks", 40.0f, ui::kMuted);
  paintComplete.Nothanks = declineButton;

  Confetti(world, end);
  ReplayControls(world, end, card, backdrop);

  platform::Ref<PaintComplete> screen(paintComplete);
  rewardedButton.onClick = [screen] {
    if (screen) screen->BonusMoneyRewarded();
  };
  declineButton.onClick = [screen] {
    if (screen) screen->NoThanks();
  };
  uiManager.PaintComplete = paintComplete;
}

}  // namespace app::layout
