// Pointer routing over screen-space canvases: hit testing in reverse draw order, consumed
// presses and button presses on release.
#include "platform/input/ui_pointer.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {

namespace {

bool IsRaycastTarget(const GameObject& object) {
  if (const UIImage* image = object.GetComponent<UIImage>();
      image && image->enabled() && image->raycastTarget)
    return true;
  const UIText* text = object.GetComponent<UIText>();
  return text && text->enabled() && text->raycastTarget;
}

bool BlocksRaycasts(const GameObject& object) {
  for (const CanvasGroup* group : object.GetComponents<CanvasGroup>())
    if (group->enabled() && !group->blocksRaycasts) return false;
  return true;
}

// Depth-first in draw order; the last hit seen is the topmost. Objects carrying a canvas of
// their own below the root are that canvas's to test.
void CollectHit(GameObject& object, bool isRoot, glm::vec2 point, GameObject*& hit) {
  if (!object.activeInHierarchy()) return;
  if (!isRoot && object.GetComponent<Canvas>()) return;
  if (!BlocksRaycasts(object)) return;  // nothing at or below a group that lets pointers through
  if (IsRaycastTarget(object)) {
    const RectTransform* rect = object.GetComponent<RectTransform>();
    if (rect && rect->ContainsScreenPoint(point, nullptr)) hit = &object;
  }
  for (Transform* child : object.transform().children())
    CollectHit(child->gameObject(), false, point, hit);
}

}  // namespace

GameObject* UIPointer::HitTest(const World& world, glm::vec2 point) {
  std::vector<Canvas*> canvases;
  for (Canvas* canvas : world.FindObjectsOfType<Canvas>())
    if (canvas->mode == Canvas::Mode::ScreenSpace) canvases.push_back(canvas);
  // Drawn by sortingOrder, ties in creation order: test in the reverse of that.
  std::reverse(canvases.begin(), canvases.end());
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder > b->sortingOrder;
  });
  for (Canvas* canvas : canvases) {
    // A group above the canvas object (a canvas nested under a faded panel) counts too.
    bool blocked = false;
    for (Transform* t = canvas->transform().parent(); t && !blocked; t = t->parent())
      blocked = !BlocksRaycasts(t->gameObject());
    if (blocked) continue;
    GameObject* hit = nullptr;
    CollectHit(canvas->gameObject(), true, point, hit);
    if (hit) return hit;
  }
  return nullptr;
}

UIButton* UIPointer::ButtonOf(GameObject& element) {
  for (Transform* t = &element.transform(); t; t = t->parent()) {
    if (UIButton* button = t->gameObject().GetComponent<UIButton>()) return button;
    if (t->gameObject().GetComponent<Canvas>()) break;  // buttons do not reach across canvases
  }
  return nullptr;
}

bool UIPointer::Interactable(const UIButton& button) {
  if (!button.interactable || !button.isActiveAndEnabled()) return false;
  for (Transform* t = &button.transform(); t; t = t->parent())
    for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>())
      if (group->enabled() && !group->interactable) return false;
  return true;
}

std::shared_ptr<UIPointer> UIPointer::Install(World& world) {
  auto router = std::make_shared<UIPointer>();
  World* w = &world;
  world.Get<Input>().interfaceHitTest = [w](glm::vec2 point) {
    return UIPointer::HitTest(*w, point) != nullptr;
  };
  std::function<void()> latch = world.inputStage;
  world.inputStage = [w, router, latch] {
    if (latch) latch();
    router->Track(*w);
  };
  return router;
}

void UIPointer::Begin(World& world, int touchId, glm::vec2 point) {
  GameObject* hit = HitTest(world, point);
  if (!hit) return;
  UIButton* button = ButtonOf(*hit);
  if (!button) return;
  Press press;
  press.touchId = touchId;
  press.button = button;
  presses_.push_back(press);
  Move(world, presses_.back(), point);
}

void UIPointer::Move(World& world, Press& press, glm::vec2 point) {
  UIButton* button = press.button.get();
  if (!button) return;
  GameObject* hit = HitTest(world, point);
  button->pressed = hit && ButtonOf(*hit) == button && Interactable(*button);
}

void UIPointer::End(World& world, Press& press, glm::vec2 point) {
  UIButton* button = press.button.get();
  if (!button) return;
  button->pressed = false;
  GameObject* hit = HitTest(world, point);
  if (hit && ButtonOf(*hit) == button && Interactable(*button)) button->Press();
}

void UIPointer::Track(World& world) {
  const Input& input = world.Get<Input>();
  // Presses under way: moved, or lifted (a finger gone from the frame counts as lifted).
  std::vector<Press> ended;
  std::vector<glm::vec2> endedAt;
  for (size_t i = 0; i < presses_.size();) {
    Press& press = presses_[i];
    bool lifted = false;
    glm::vec2 point{0.0f};
    if (press.touchId >= 0) {
      const Touch* touch = input.FindTouch(press.touchId);
      lifted = !touch || touch->phase == TouchPhase::Ended;
      point = touch ? touch->position : glm::vec2(-1e9f);
    } else {
      lifted = !input.GetPointer() || input.pointerTouchId() >= 0;
      point = input.pointerPosition();
    }
    if (!lifted) {
      Move(world, press, point);
      ++i;
      continue;
    }
    ended.push_back(press);
    endedAt.push_back(point);
    presses_.erase(presses_.begin() + static_cast<long>(i));
  }
  // Clicks run after the bookkeeping: a click may load scenes or open other buttons.
  for (size_t i = 0; i < ended.size(); ++i) End(world, ended[i], endedAt[i]);

  for (const Touch& touch : input.touches())
    if (touch.phase == TouchPhase::Began && touch.consumed) Begin(world, touch.id, touch.position);
  if (input.GetPointerDown() && input.pointerTouchId() < 0 && input.pointerConsumed())
    Begin(world, -1, input.pointerPosition());
}

}  // namespace platform
