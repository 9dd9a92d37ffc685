// The level layout's small components: joystick visual, row layout, switch knob, fade-in, notice.
#include "app/ui_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/game_manager.h"
#include "map/map_manager.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui_rect.h"
#include "player/player_controller.h"

namespace app {
namespace {

// Where a scripted stick is drawn, as fractions of the screen: low in the middle, under the
// printers of a level.
constexpr glm::vec2 kScriptedThumbRest{0.5f, 0.12f};

}  // namespace

// Small components that either follow live state or play a short motion when enabled. The
// followers work out their placement again in each LateUpdate from the stick, the slider or the
// children, so a change made elsewhere needs no call to them. The others set a starting pose in
// OnEnable and leave the rest to tweens, or count time in Update. Those counts use unscaled time,
// so they do not depend on the game's time scale. An unset reference skips the part that needs it.
void JoystickVisual::LateUpdate() {
  const bool held = stick && stick->IsHeld();
  if (base && base->activeSelf() != held) base->SetActive(held);
  if (knob && knob->activeSelf() != held) knob->SetActive(held);
  // Past this line stick is set, because held needs it.
  if (!held) return;
  glm::vec2 origin = stick->Origin();
  glm::vec2 handle = stick->HandlePosition();
  if (stick->IsSteered()) {
    // A scripted thumb (the autopilot's demo) pressed nowhere: show it where a thumb rests.
    const glm::vec2 rest = world().Get<platform::Input>().screenSize() * kScriptedThumbRest;
    // Handle and origin move by the same vector, which keeps the tilt: on a 720 x 1280 screen,
    // origin (100, 100) and handle (130, 100) become (360, 153.6) and (390, 153.6).
    handle += rest - origin;
    origin = rest;
  }
  if (base) base->transform().SetPosition({origin.x, origin.y, 0.0f});
  if (knob) knob->transform().SetPosition({handle.x, handle.y, 0.0f});
}

void UIRowLayout::LateUpdate() {
  Arrange();
}

// Two passes over the children instead of a list: this runs every frame and allocates nothing.
void UIRowLayout::Arrange() {
  int shown = 0;
  for (platform::Transform* child : transform().children())
    if (child->gameObject().activeSelf() &&
        child->gameObject().GetComponent<platform::RectTransform>())
      ++shown;
  if (shown == 0) return;
  // Centres the cells on the anchor, which is why the children are counted first: three cells of
  // 100 start at -100 and go on to 0 and 100.
  float along = -0.5f * cellWidth * static_cast<float>(shown - 1);
  if (fromStart) {
    // The first child in the first cell of the object's own rectangle (its top or left end).
    const auto* own = gameObject().GetComponent<platform::RectTransform>();
    const glm::vec2 size = own ? own->sizeDelta() : glm::vec2(0.0f);
    // Centre of the first cell: a length of 500 with cells of 100 starts at -200, so the cell's
    // outer edge meets the rectangle's end at -250.
    along = -0.5f * ((vertical ? size.y : size.x) - cellWidth);
  }
  for (platform::Transform* child : transform().children()) {
    // Must skip the same children as the count above; a hidden child takes no cell and the row
    // closes up.
    if (!child->gameObject().activeSelf()) continue;
    auto* rect = child->gameObject().GetComponent<platform::RectTransform>();
    if (!rect) continue;
    // A column runs top to bottom.
    const glm::vec2 position = vertical ? glm::vec2(0.0f, -along) : glm::vec2(along, 0.0f);
    if (rect->anchoredPosition() != position) rect->SetAnchoredPosition(position);
    along += cellWidth;
  }
}

void SwitchKnob::LateUpdate() {
  if (!slider || !knob) return;
  const float range = slider->maxValue - slider->minValue;
  // An empty range puts the knob at its left end instead of dividing by zero.
  const float t = range != 0.0f ? (slider->value - slider->minValue) / range : 0.0f;
  // Runs from -travel to +travel: with a travel of 20, the middle value gives 0 and the maximum
  // gives 20. The knob's own height is kept.
  const glm::vec2 position(-travel + 2.0f * travel * t, knob->anchoredPosition().y);
  if (knob->anchoredPosition() != position) knob->SetAnchoredPosition(position);
}

// Keeps the listed screens as the last children, in list order; with five children and two screens
// they belong at indices 3 and 4.
void KeepOnTop::LateUpdate() {
  const auto& children = transform().children();
  // The sizes are unsigned, so with fewer children than screens the subtraction would wrap round
  // to a huge index.
  const size_t first = children.size() >= screens.size() ? children.size() - screens.size() : 0;
  bool inPlace = true;
  for (size_t i = 0; i < screens.size() && inPlace; ++i)
    inPlace = screens[i] && first + i < children.size() &&
              children[first + i] == &screens[i]->transform();
  if (inPlace) return;
  // Sending each to the end in turn leaves them in list order. A screen that now has another
  // parent is left alone.
  for (const auto& screen : screens)
    if (screen && screen->transform().parent() == &transform())
      screen->transform().SetAsLastSibling();
}

void HideAfter::Update() {
  shown_ += world().time().unscaledDeltaTime;
  if (shown_ >= seconds) gameObject().SetActive(false);
}

void FadeIn::OnEnable() {
  if (group) {
    // The tween's callback holds a Ref and tests it, so a group destroyed during the fade is
    // skipped.
    platform::Ref<platform::CanvasGroup> target = group;
    group->alpha = 0.0f;
    platform::DoFloatFromTo(
        *group, 0.0f, 1.0f,
        [target](float alpha) {
          if (target) target->alpha = alpha;
        },
        seconds)
        .SetDecorative();
  }
  if (pop) {
    platform::Transform& card = pop->transform();
    card.SetLocalScale(glm::vec3(popFrom));
    platform::DoScale(card, 1.0f, seconds).SetEase(platform::Ease::OutBack).SetDecorative();
  }
  platform::RectTransform* rect = pop ? pop->GetComponent<platform::RectTransform>() : nullptr;
  if (rect && slideFrom != 0.0f) {
    // The resting place is read only on the first enable; read again after a slide that was cut
    // short, it would be a shifted position, and the card would drift.
    if (!restKnown_) {
      rest_ = rect->anchoredPosition();
      restKnown_ = true;
    }
    const glm::vec2 rest = rest_;
    platform::Ref<platform::RectTransform> target(rect);
    // Starts slideFrom below the rest: with 80, the offset runs from -80 to 0.
    rect->SetAnchoredPosition(rest - glm::vec2(0.0f, slideFrom));
    platform::DoFloatFromTo(
        *rect, -slideFrom, 0.0f,
        [target, rest](float offset) {
          if (target) target->SetAnchoredPosition(rest + glm::vec2(0.0f, offset));
        },
        seconds)
        .SetEase(platform::Ease::OutCubic)
        .SetDecorative();
  }
}

void PopInTurn::OnEnable() {
  float at = delay;
  for (const auto& item : items) {
    if (!item) continue;
    platform::Transform& t = item->transform();
    // Every item shrinks to nothing at once, so the later ones stay unseen until their turn. An
    // unset item uses up no turn: a delay of 0.1 and a stagger of 0.05 start the set ones at 0.1,
    // 0.15, 0.2.
    t.SetLocalScale(glm::vec3(0.0f));
    platform::DoScale(t, 1.0f, seconds)
        .SetDelay(at)
        .SetEase(platform::Ease::OutBack)
        .SetDecorative();
    at += stagger;
  }
}

// Takes its target from the text itself, so the screen must write the final number before this
// object is enabled, and again before each later enable, as a count cut short leaves a partial
// number there.
void CountUp::OnEnable() {
  running_ = false;
  elapsed_ = 0.0f;
  if (!text) return;
  // Whatever the screen wrote there is where the count ends; text that is not a number stays.
  char* end = nullptr;
  const long long value = std::strtoll(text->text.c_str(), &end, 10);
  if (text->text.empty() || !end || *end != '\0' || value <= 0) return;
  target_ = value;
  running_ = true;
  text->text = "0";
}

void CountUp::Update() {
  if (!running_ || !text) return;
  elapsed_ += world().time().unscaledDeltaTime;
  // Stays at 0 until the delay has passed; with seconds at zero or below, the target shows on the
  // first update, without the delay.
  const float t = seconds > 0.0f ? std::clamp((elapsed_ - delay) / seconds, 0.0f, 1.0f) : 1.0f;
  // Fast at first, then slowing: halfway through, a target of 200 shows 150.
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  // The end uses target_ directly, so rounding cannot leave the count one short.
  const long long shown =
      t >= 1.0f ? target_ : static_cast<long long>(static_cast<double>(target_) * eased);
  text->text = std::to_string(shown);
  if (t >= 1.0f) running_ = false;
}

// Shrinks the player to nothing when this object is enabled; nothing here brings the scale back.
void StepAside::OnEnable() {
  GameManager* gm = GameManager::instance.get();
  PlayerController* player = gm ? gm->PlayerController.get() : nullptr;
  if (!player) return;
  platform::DoScale(player->transform(), 0.0f, seconds).SetEase(platform::Ease::InBack);
}

bool DragHint::Wanted() const {
  const MapManager* map = MapManager::instance.get();
  const GameManager* gm = GameManager::instance.get();
  // Without a map no level counts as completed, so the hint may show; without a game manager it
  // stays hidden.
  return !done_ && gm && gm->CanMove && (!map || map->CompletedLevelCount() == 0);
}

void DragHint::Start() {
  // Swings are offsets from this stored position, so they do not add up from frame to frame.
  if (hand) rest_ = hand->transform().localPosition();
  if (shown) shown->SetActive(Wanted());
}

void DragHint::Update() {
  // The first movement ends the hint for good: nothing here clears done_ again.
  if (!done_ && stick && glm::length(stick->Direction()) > 0.0f) done_ = true;  // it moved
  const bool wanted = Wanted();
  if (shown && shown->activeSelf() != wanted) shown->SetActive(wanted);
  if (!wanted || !hand) return;
  time_ += world().time().unscaledDeltaTime;
  // A smooth swing side to side, dipping a little at the ends as a thumb's arc does.
  const float phase = time_ / periodSeconds * 6.2831853f;
  const float x = std::sin(phase) * sway;
  // The absolute value dips the hand at both ends: a sway of 100 gives x from -100 to 100, with y
  // at -18 at either end and 0 in the middle.
  const float y = -std::abs(std::sin(phase)) * sway * 0.18f;
  hand->transform().SetLocalPosition(rest_ + glm::vec3(x, y, 0.0f));
}

}  // namespace app
