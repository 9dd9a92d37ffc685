// MatrixBlender: blends a camera's projection matrix toward a target over time.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {
class Camera;
}

class MatrixBlender : public platform::Behaviour {
 public:
  platform::Ref<platform::Camera> m_camera;

  /// Entry-wise linear blend, time clamped to [0, 1].
  static glm::mat4 MatrixLerp(const glm::mat4& from, const glm::mat4& to, float time);
  platform::Routine LerpFromTo(glm::mat4 src, glm::mat4 dest, float duration, float ease,
                               bool reverse);
  /// Stops any running blend and starts one from the camera's current projection.
  void BlendToMatrix(const glm::mat4& targetMatrix, float duration, float ease, bool reverse);
};
