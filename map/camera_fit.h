// CameraFit: fits the level picture's box on screen in an orthographic view and blends the main
// camera between that view and the ordinary perspective one.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

namespace platform {
class Camera;
}
class MatrixBlender;

class CameraFit : public platform::Behaviour {
 public:
  platform::Bounds targetBounds;
  platform::Bounds DefBound;
  platform::Ref<platform::VirtualCamera> Camera;  ///< live in the orthographic view only
  float WidthMarginPercentage = 10.0f;
  /// Minimum visible height in world units (not a percentage, despite the name).
  float HeightMarginPercentage = 10.0f;
  float PerspectiveSize = 60.0f;
  platform::Ref<MatrixBlender> blender;
  platform::Ref<platform::Camera> m_camera;

  void OnEnable() override;
  void LateUpdate() override;
  void SwitchCamera(bool isOrtho, float duration);

  const glm::mat4& orthoMatrix() const { return ortho; }
  const glm::mat4& perspectiveMatrix() const { return perspective; }
  float OrthoSize() const { return orthoSize; }

 private:
  float orthoSize = 5.0f;
  glm::mat4 ortho{1.0f};
  glm::mat4 perspective{1.0f};
  float aspect = 1.0f;
};
