// The rating prompt composed in code: dim backdrop, white card with the question, five star
// buttons with their gold fills, and the closing animation that calls CloseRateUI at its end.
#include "app/rate_layout.h"

#include "app/ui_kit.h"
#include "app/ui_widgets.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_clips.h"
#include "platform/ui/ui_rect.h"
#include "services/rate_screen.h"

using platform::GameObject;
using platform::World;

namespace app {
namespace {

constexpr platform::Color kRateStarGrey{0.80f, 0.83f, 0.89f, 1.0f};
constexpr glm::vec2 kRateCardSize{620.0f, 500.0f};
constexpr float kRateStarSize = 100.0f;
constexpr float kRateStarGap = 112.0f;  // centre to centre
// The closing: the card holds while the chosen stars light up (the fifth one lights from
// 0.4 s to 0.8 s), swells a little and shrinks away as the prompt fades.
constexpr float kRateCloseHold = 0.8f;
constexpr float kRateCloseEnd = 1.1f;

// The round gold badge with a white star, half over the card's top edge.
void BuildRateBadge(World& world, GameObject& card) {
  GameObject& badge =
      ui::Rect(world, card, "Badge", ui::kTop, {0.5f, 0.5f}, {0.0f, 0.0f}, glm::vec2(140.0f), true);
  ui::Image(badge, "Circle", ui::kCoinGold);
  ui::Shadow(badge, ui::kSoftShadow, {0.0f, -6.0f});
  GameObject& icon = ui::Rect(world, badge, "Icon", ui::kCentre, {0.0f, 4.0f}, glm::vec2(92.0f));
  ui::Image(icon, "Star", ui::kCard);
}

// Five grey stars, each a button for its count, with a gold copy as first child whose
// horizontal fill shows the star lit.
void BuildRateStars(World& world, GameObject& card, RateScreen& screen) {
  GameObject& row =
      ui::Rect(world, card, "Stars", ui::kTop, {0.0f, -270.0f}, {5 * kRateStarGap, 120.0f});
  platform::Ref<RateScreen> target(screen);
  for (int k = 0; k < 5; ++k) {
    GameObject& star =
        ui::Rect(world, row, "Star", ui::kCentre,
                 {(static_cast<float>(k) - 2.0f) * kRateStarGap, 0.0f}, glm::vec2(kRateStarSize));
    platform::UIImage& grey = ui::SolidImage(star, "Star", kRateStarGrey);
    auto& button = star.AddComponent<platform::UIButton>();
    const int count = k + 1;
    button.onClick = [target, count] {
      if (target) target->RateStar(count);
    };
    GameObject& fill = ui::Stretch(world, star, "Fill");
    platform::UIImage& gold = ui::Image(fill, "Star", ui::kCoinGold);
    gold.fillMethod = platform::UIImage::FillMethod::Horizontal;
    gold.fillAmount = 0.0f;
    screen.stars.push_back(grey);
  }
}

// "Close" on the card's animator: hold, swell, shrink and fade; its end hides the panel.
void BuildRateClose(GameObject& card, platform::CanvasGroup& group) {
  auto& animator = card.AddComponent<platform::Animator>();
  auto& closeRate = card.AddComponent<CloseRate>();
  platform::AnimationClip clip("Close", kRateCloseEnd);
  clip.Scale(card.transform(), {{0.0f, glm::vec3(1.0f)},
                                {kRateCloseHold, glm::vec3(1.0f)},
                                {kRateCloseHold + 0.1f, glm::vec3(1.05f)},
                                {kRateCloseEnd, glm::vec3(0.6f)}});
  platform::AlphaTrack(clip, group, {{0.0f, 1.0f}, {kRateCloseHold, 1.0f}, {kRateCloseEnd, 0.0f}});
  clip.AddEvent(kRateCloseEnd, "CloseRateUI");
  animator.AddClip(clip);
  platform::Ref<CloseRate> handler(closeRate);
  animator.AddEventHandler("CloseRateUI", [handler] {
    if (handler) handler->CloseRateUI();
  });
}

}  // namespace

void BuildRateScreen(World& world) {
  GameObject& root = world.CreateObject("RateScreen");
  ui::ScreenCanvas(root, kRatePromptOrder);
  auto& screen = root.AddComponent<RateScreen>();
  if (RateScreen::instance.get() != &screen) return;  // a later copy removes itself

  // The panel: while it shows, the dim takes every press (the map does not pan under it).
  GameObject& panel = ui::Stretch(world, root, "RateUI", 0.0f, false);
  auto& group = panel.AddComponent<platform::CanvasGroup>();
  GameObject& backdrop = ui::Stretch(world, panel, "Backdrop");
  ui::SolidImage(backdrop, "", ui::Backdrop(0.55f));

  GameObject& card = ui::Rect(world, panel, "Card", ui::kCentre, {0.0f, 0.0f}, kRateCardSize);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});
  auto& fade = panel.AddComponent<FadeIn>();
  fade.group = group;
  fade.pop = card;
  fade.seconds = 0.3f;

  BuildRateBadge(world, card);
  GameObject& title = ui::Rect(world, card, "Title", ui::kTop, {0.0f, -110.0f}, {560.0f, 72.0f});
  ui::Text(title, "Enjoying Tessera?", 56.0f, ui::kSlate);
  GameObject& line = ui::Rect(world, card, "Line", ui::kTop, {0.0f, -190.0f}, {560.0f, 56.0f});
  ui::Text(line, "How many stars would you give it?", 34.0f, ui::kMuted);
  BuildRateStars(world, card, screen);
  GameObject& hint = ui::Rect(world, card, "Hint", ui::kBottom, {0.0f, 36.0f}, {560.0f, 44.0f});
  ui::Text(hint, "Tap a star", 30.0f, ui::kMuted);

  BuildRateClose(card, group);
  screen.RateUI = panel;
  screen.animator = card.GetComponent<platform::Animator>();
}

}  // namespace app
