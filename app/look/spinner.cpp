// Spinner: a yaw that grows with game time.
#include "app/look/spinner.h"

#include <cmath>

#include "platform/core/world.h"

namespace app {

void Spinner::Update() {
  platform::Transform& self = transform();
  const glm::vec3 angles = self.localEulerAngles();
  const float yaw = std::fmod(angles.y + degreesPerSecond * world().time().deltaTime, 360.0f);
  self.SetLocalEulerAngles({angles.x, yaw, angles.z});
}

}  // namespace app
