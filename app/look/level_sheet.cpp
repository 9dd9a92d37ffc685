// LevelSheet: the holder's heading about y, and nothing of its pitch or roll.
#include "app/look/level_sheet.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace app {

void LevelSheet::LateUpdate() {
  platform::Transform* holder = transform().parent();
  if (!holder) return;
  const glm::quat turn = holder->rotation();
  // The heading from whichever of the holder's axes lies closer to the floor: its forward
  // while it is upright, its up once it lies on its back (a sheet laid on a cell).
  glm::vec3 heading = turn * glm::vec3(0.0f, 0.0f, 1.0f);
  if (std::abs(heading.y) > 0.7f) heading = turn * glm::vec3(0.0f, 1.0f, 0.0f) * -heading.y;
  heading.y = 0.0f;
  if (glm::length(heading) < 1e-4f) return;
  transform().SetRotation(platform::LookRotation(glm::normalize(heading)));
}

}  // namespace app
