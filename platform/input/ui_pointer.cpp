// Pointer routing: screen-space hit testing in reverse draw order, world-space hit testing along
// the main camera's pointer ray, consumed presses, button presses on release and world taps.
#include "platform/input/ui_pointer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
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

// A nested canvas is drawn as part of the outermost one, so it lies where that one's mode puts
// it, whatever its own mode says.
bool LiesInWorld(const Canvas& canvas) {
  Canvas::Mode mode = canvas.mode;
  for (Transform* t = canvas.transform().parent(); t; t = t->parent())
    if (const Canvas* outer = t->gameObject().GetComponent<Canvas>()) mode = outer->mode;
  return mode == Canvas::Mode::WorldSpace;
}

// A group above the canvas object (a canvas nested under a faded panel) counts too.
bool BlockedAbove(const Canvas& canvas) {
  for (Transform* t = canvas.transform().parent(); t; t = t->parent())
    if (!BlocksRaycasts(t->gameObject())) return true;
  return false;
}

// The canvases of one mode, in the order their elements take presses: sortingOrder from the
// highest and, at equal order, the later one first.
std::vector<Canvas*> CanvasesOnTop(const World& world, bool worldSpace) {
  std::vector<Canvas*> canvases;
  for (Canvas* canvas : world.FindObjectsOfType<Canvas>())
    if (LiesInWorld(*canvas) == worldSpace && !BlockedAbove(*canvas)) canvases.push_back(canvas);
  std::reverse(canvases.begin(), canvases.end());
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder > b->sortingOrder;
  });
  return canvases;
}

// A world-space element met by the pointer ray: how far along it, and its rank in the screen
// order (lower takes the press first) for elements at the same distance.
struct WorldElementHit {
  GameObject* object = nullptr;
  float distance = 0.0f;
  size_t canvasRank = 0;
  size_t drawIndex = 0;  // later in its canvas's hierarchy order: higher
};

// Where the ray meets the rectangle's plane, if inside the rectangle (edges included).
bool RayMeetsRect(const RectTransform& rect, const Ray& ray, float& distance) {
  const Transform& pose = rect.transform();
  Plane plane(pose.forward(), pose.position());
  float enter = 0.0f;
  if (!plane.Raycast(ray, enter)) return false;
  glm::vec2 local(pose.InverseTransformPoint(ray.GetPoint(enter)));
  if (!rect.rect().Contains(local)) return false;
  distance = enter;
  return true;
}

// Whether `a` takes the press before `b`: nearer, or as near (within float noise of one plane)
// and earlier in the screen order.
bool TakesPressBefore(const WorldElementHit& a, const WorldElementHit& b) {
  const float tie = 1e-4f * std::max(1.0f, std::fabs(b.distance));
  if (a.distance < b.distance - tie) return true;
  if (a.distance > b.distance + tie) return false;
  if (a.canvasRank != b.canvasRank) return a.canvasRank < b.canvasRank;
  return a.drawIndex > b.drawIndex;
}

struct WorldHitWalk {
  const Ray& ray;
  size_t canvasRank;
  size_t drawIndex;
  WorldElementHit& best;
};

void CollectRayHit(GameObject& object, bool isRoot, WorldHitWalk& walk) {
  if (!object.activeInHierarchy()) return;
  if (!isRoot && object.GetComponent<Canvas>()) return;
  if (!BlocksRaycasts(object)) return;
  if (IsRaycastTarget(object)) {
    const RectTransform* rect = object.GetComponent<RectTransform>();
    WorldElementHit hit{&object, 0.0f, walk.canvasRank, walk.drawIndex++};
    if (rect && RayMeetsRect(*rect, walk.ray, hit.distance) &&
        (!walk.best.object || TakesPressBefore(hit, walk.best)))
      walk.best = hit;
  }
  for (Transform* child : object.transform().children())
    CollectRayHit(child->gameObject(), false, walk);
}

}  // namespace

GameObject* UIPointer::HitTest(const World& world, glm::vec2 point) {
  for (Canvas* canvas : CanvasesOnTop(world, false)) {
    GameObject* hit = nullptr;
    CollectHit(canvas->gameObject(), true, point, hit);
    if (hit) return hit;
  }
  return nullptr;
}

GameObject* UIPointer::HitTestWorld(const World& world, const Camera* camera, glm::vec2 point) {
  if (!camera) return nullptr;
  const Ray ray = camera->ScreenPointToRay(glm::vec3(point, 0.0f));
  WorldElementHit best;
  const std::vector<Canvas*> canvases = CanvasesOnTop(world, true);
  for (size_t rank = 0; rank < canvases.size(); ++rank) {
    WorldHitWalk walk{ray, rank, 0, best};
    CollectRayHit(canvases[rank]->gameObject(), true, walk);
  }
  return best.object;
}

GameObject* UIPointer::HitTestAll(World& world, glm::vec2 point, bool* onWorld) {
  GameObject* hit = HitTest(world, point);
  if (onWorld) *onWorld = false;
  if (hit) return hit;
  hit = HitTestWorld(world, Camera::Main(world), point);
  if (onWorld) *onWorld = hit != nullptr;
  return hit;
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

float UIPointer::TapDistance(glm::vec2 screenSize) {
  return kTapDistance * CanvasScaler::ScaleFactor(screenSize, {720.0f, 1280.0f}, 0.0f);
}

int UIPointer::worldPresses() const {
  return static_cast<int>(
      std::count_if(presses_.begin(), presses_.end(), [](const Press& p) { return p.world; }));
}

void UIPointer::Begin(World& world, int touchId, glm::vec2 point, bool onWorld) {
  GameObject* hit =
      onWorld ? HitTestWorld(world, Camera::Main(world), point) : HitTest(world, point);
  if (!hit) return;
  UIButton* button = ButtonOf(*hit);
  if (!button) return;
  Press press;
  press.touchId = touchId;
  press.button = button;
  press.world = onWorld;
  press.start = point;
  presses_.push_back(press);
  Move(world, presses_.back(), point);
}

// Whether the press's button is the one under `point`. Screen-space elements lie over the world,
// so a world button covered by one is not under the pointer.
bool UIPointer::Over(World& world, const Press& press, glm::vec2 point) {
  UIButton* button = press.button.get();
  if (!button) return false;
  bool onWorld = false;
  GameObject* hit = HitTestAll(world, point, &onWorld);
  return hit && onWorld == press.world && ButtonOf(*hit) == button;
}

bool UIPointer::Strayed(World& world, const Press& press, glm::vec2 point) {
  return press.world &&
         glm::length(point - press.start) > TapDistance(world.Get<Input>().screenSize());
}

bool UIPointer::Move(World& world, Press& press, glm::vec2 point) {
  UIButton* button = press.button.get();
  if (!button) return true;
  if (Strayed(world, press, point)) {
    button->pressed = false;  // a drag of the map, not a tap
    return false;
  }
  button->pressed = Over(world, press, point) && Interactable(*button);
  return true;
}

void UIPointer::End(World& world, Press& press, glm::vec2 point) {
  UIButton* button = press.button.get();
  if (!button) return;
  button->pressed = false;
  if (Strayed(world, press, point)) return;
  if (Over(world, press, point) && Interactable(*button)) button->Press();
}

void UIPointer::Track(World& world) {
  const Input& input = world.Get<Input>();
  // Presses under way: moved, lifted (a finger gone from the frame counts as lifted), or, on a
  // world button, dragged away.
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
      if (Move(world, press, point))
        ++i;
      else
        presses_.erase(presses_.begin() + static_cast<long>(i));
      continue;
    }
    ended.push_back(press);
    endedAt.push_back(point);
    presses_.erase(presses_.begin() + static_cast<long>(i));
  }
  // Clicks run after the bookkeeping: a click may load scenes or open other buttons.
  for (size_t i = 0; i < ended.size(); ++i) End(world, ended[i], endedAt[i]);

  // New presses: the consumed ones landed on the screen's interface, the others may land on a
  // world-space button.
  for (const Touch& touch : input.touches())
    if (touch.phase == TouchPhase::Began) Begin(world, touch.id, touch.position, !touch.consumed);
  if (input.GetPointerDown() && input.pointerTouchId() < 0)
    Begin(world, -1, input.pointerPosition(), !input.pointerConsumed());
}

}  // namespace platform
