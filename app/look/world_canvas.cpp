// Floating interfaces in the level's world.
#include "app/look/world_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace app {

// Turns a camera offset into Euler angles for a sign, 10 up and 10 along z giving a 45° pitch, and
// builds a canvas object that takes such angles as its local rotation.
glm::vec3 FacingFollowCamera(const glm::vec3& cameraOffset) {
  const float pitch = glm::degrees(std::atan2(cameraOffset.y, std::max(cameraOffset.z, 1e-3f)));
  return {pitch, 180.0f, 0.0f};
}

platform::GameObject& WorldCanvas(platform::World& world, platform::GameObject& parent,
                                  const glm::vec3& facing) {
  platform::GameObject& canvas = world.CreateObject("Canvas", &parent.transform());
  canvas.transform().SetLocalEulerAngles(facing);
  // Together with the size below this makes the canvas 2 world units across under an unscaled
  // parent.
  canvas.transform().SetLocalScale(glm::vec3(0.01f));
  canvas.AddComponent<platform::Canvas>().mode = platform::Canvas::Mode::WorldSpace;
  canvas.AddComponent<platform::RectTransform>().SetSizeDelta({200.0f, 200.0f});
  return canvas;
}

}  // namespace app
