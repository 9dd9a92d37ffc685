// PanZoom: drag, pinch, wheel and ctrl-drag zoom of the map's rig, kept inside the map.
#include "map/pan_zoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "map/map_manager.h"
#include "map/pixel_canvas.h"
#include "platform/core/geometry.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "stations/settings.h"

namespace {

constexpr float kPinchScale = 0.25f;  // rig height per pixel of change in the fingers' distance
constexpr float kWheelScale = 10.0f;  // rig height per unit of the wheel axis (0.1 a notch)
constexpr float kReferenceWidth = 720.0f;

bool SettingsOpen() {
  const Settings* settings = Settings::instance.get();
  return settings && settings->SettingsMenu && settings->SettingsMenu->activeInHierarchy();
}

}  // namespace

glm::vec3 PanZoom::GetWorldPosition(float z, const glm::vec3& fallback) const {
  const platform::Camera* camera = platform::Camera::Main(world());
  if (!camera) return fallback;
  const glm::vec2 pointer = world().Get<platform::Input>().pointerPosition();
  const platform::Ray ray = camera->ScreenPointToRay(glm::vec3(pointer, 0.0f));
  const platform::Plane ground(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, z, 0.0f));
  float enter = 0.0f;
  if (!ground.Raycast(ray, enter)) return fallback;
  return ray.GetPoint(enter);
}

void PanZoom::zoom(float increment) {
  moving = true;
  ZoomAmount = std::clamp(ZoomAmount - increment, zoomOutMin, zoomOutMax);
  // The rig's height is the zoom; its virtual camera rides on it.
  glm::vec3 at = transform().position();
  at.y = ZoomAmount;
  transform().SetPosition(at);
}

bool PanZoom::MapBox(glm::vec3& lo, glm::vec3& hi) const {
  const MapManager* map = MapManager::instance.get();
  if (!map) return false;
  lo = glm::vec3(std::numeric_limits<float>::infinity());
  hi = glm::vec3(-std::numeric_limits<float>::infinity());
  // Canvas bounds are taken in world space as the map is built, with the map where it starts;
  // the map's own space keeps them right after it moved under a level.
  const glm::vec3 builtAt = map->BuiltAt;
  for (const auto& canvas : map->CreatedCanvases) {
    if (!canvas) continue;
    lo = glm::min(lo, canvas->CanvasBounds.min() - builtAt);
    hi = glm::max(hi, canvas->CanvasBounds.max() - builtAt);
  }
  return lo.x <= hi.x;
}

void PanZoom::Anchor() {
  const platform::Input& input = world().Get<platform::Input>();
  const glm::vec3 mapAt = transform().parent() ? transform().parent()->position() : glm::vec3(0);
  touchStart = GetWorldPosition(0.0f, transform().position()) - mapAt;
  pressPoint_ = input.pointerPosition();
  lastPointer_ = pressPoint_;
  anchored_ = true;
}

void PanZoom::Drag() {
  platform::Input& input = world().Get<platform::Input>();
  const glm::vec2 pointer = input.pointerPosition();
  const glm::vec2 screen = input.screenSize();
  const float pixelsPerReference = screen.x > 0.0f ? screen.x / kReferenceWidth : 1.0f;
  if (glm::length(pointer - pressPoint_) > tapSlop * pixelsPerReference) moving = true;

  // Ctrl + mouse drag stands in for a pinch on desktop: up zooms in.
  const bool mouse = input.pointerTouchId() < 0;
  if (mouse && (input.GetKey(platform::Key::LeftControl) ||
                input.GetKey(platform::Key::RightControl))) {
    zoom((pointer.y - lastPointer_.y) * kPinchScale);
    lastPointer_ = pointer;
    Anchor();  // the drag goes on from here once ctrl is let go
    moving = true;
    return;
  }
  lastPointer_ = pointer;
  if (!moving) return;  // a tap so far: the map stays put

  platform::Transform& rig = transform();
  const glm::vec3 mapAt = rig.parent() ? rig.parent()->position() : glm::vec3(0.0f);
  const glm::vec3 under = GetWorldPosition(0.0f, touchStart + mapAt) - mapAt;
  const glm::vec3 d = touchStart - under;
  glm::vec3 local = rig.localPosition();
  glm::vec3 next(local.x + d.x, local.y, local.z + d.z);
  glm::vec3 lo, hi;
  if (MapBox(lo, hi)) {
    // Inside the map's canvases; a rig framed outside them is never pulled in by a drag, only
    // kept from going further out.
    next.x = std::clamp(next.x, std::min(lo.x, local.x), std::max(hi.x, local.x));
    next.z = std::clamp(next.z, std::min(lo.z, local.z), std::max(hi.z, local.z));
  }
  rig.SetLocalPosition(next);
}

void PanZoom::Update() {
  const MapManager* map = MapManager::instance.get();
  platform::Input& input = world().Get<platform::Input>();
  if ((map && map->LockInteract) || SettingsOpen()) {
    anchored_ = false;  // the next press anchors afresh
    pinching_ = false;
    moving = false;
    return;
  }

  if (input.GetPointerDown() && !input.pointerConsumed()) Anchor();

  // Two fingers: the change in their distance zooms; no drag this frame.
  if (input.touchCount() == 2) {
    const platform::Touch& a = input.GetTouch(0);
    const platform::Touch& b = input.GetTouch(1);
    const float now = glm::length(a.position - b.position);
    const float before =
        glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    zoom((now - before) * kPinchScale);
    pinching_ = true;
  } else if (input.GetPointer() && anchored_) {
    // After a pinch the finger still down takes up the drag where it is: no jump.
    if (pinching_) {
      Anchor();
      pinching_ = false;
    }
    Drag();
  }

  if (input.GetPointerUp()) {
    if (moving) input.ResetInputAxes();  // the release of a drag is not a tap
    moving = false;
    anchored_ = false;
    pinching_ = false;
  }

  const float wheel = input.GetAxis("Mouse ScrollWheel");
  if (wheel != 0.0f) {
    const bool pressed = input.GetPointer();
    zoom(wheel * kWheelScale);
    // A wheel turn is over in its frame: with no press to end it, it leaves nothing moving.
    if (!pressed) moving = false;
  }
}
