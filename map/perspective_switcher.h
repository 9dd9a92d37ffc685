// PerspectiveSwitcher: toggles the camera on its object between a fixed orthographic and a fixed
// perspective projection when the Space key goes down, blending over one second.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {
class Camera;
}
class MatrixBlender;

class PerspectiveSwitcher : public platform::Behaviour {
 public:
  glm::mat4 ortho{1.0f};
  glm::mat4 perspective{1.0f};
  float fov = 60.0f;  ///< degrees, vertical
  float near = 0.3f;
  float far = 1000.0f;
  float orthographicSize = 50.0f;  ///< half the visible height, world units
  float aspect = 1.0f;
  platform::Ref<MatrixBlender> blender;
  bool orthoOn = false;
  platform::Ref<platform::Camera> m_camera;
  /// True in the frame in which the Space key went down; wired by the input layer. Unset (a
  /// device without a keyboard) it never switches.
  std::function<bool()> SpaceKeyDown;

  /// Computes both projections, shows the orthographic one and takes the blender.
  void Start() override;
  void Update() override;
};
