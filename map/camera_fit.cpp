// CameraFit: the orthographic fit of the level picture's box and the switch between that view
// and the perspective one through the main camera's projection.
#include "map/camera_fit.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "map/matrix_blender.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

void CameraFit::OnEnable() {
  blender = gameObject().GetComponent<MatrixBlender>();
  m_camera = platform::Camera::Main(world());
  if (blender) blender->m_camera = m_camera;
  if (m_camera) PerspectiveSize = m_camera->fieldOfView;
}

void CameraFit::LateUpdate() {
  const glm::vec3 c = targetBounds.center;
  transform().SetPosition(glm::vec3(c.x, 5.0f, c.z));
}

void CameraFit::SwitchCamera(bool isOrtho, float duration) {
  platform::LogInfo("Switch Camera");
  if (!m_camera) {
    // Enabled before the main camera existed: look again now.
    m_camera = platform::Camera::Main(world());
    if (m_camera && blender) blender->m_camera = m_camera;
  }
  if (!m_camera) {
    platform::LogError("CameraFit: no main camera");
    return;
  }

  const glm::vec3 size = targetBounds.size();
  const float width = static_cast<float>(m_camera->pixelWidth);
  const float height = static_cast<float>(std::max(m_camera->pixelHeight, 1));
  const float visibleHeight = std::max(size.y, HeightMarginPercentage);
  const float usableAspect = (width - WidthMarginPercentage * width / 100.0f) / height;
  // At least visibleHeight from bottom to top, wider when the box's x extent needs it.
  orthoSize = usableAspect >= size.x / visibleHeight ? visibleHeight / 2.0f
                                                     : size.x / (2.0f * usableAspect);

  aspect = width / height;
  const float nearPlane = m_camera->nearClipPlane;
  const float farPlane = m_camera->farClipPlane;
  ortho = glm::orthoRH_NO(-orthoSize * aspect, orthoSize * aspect, -orthoSize, orthoSize, nearPlane,
                          farPlane);
  perspective = glm::perspectiveRH_NO(glm::radians(PerspectiveSize), aspect, nearPlane, farPlane);

  if (isOrtho) {
    if (blender) blender->BlendToMatrix(ortho, duration, 8.0f, true);
    if (Camera) Camera->SetEnabled(true);
  } else {
    if (blender) blender->BlendToMatrix(perspective, duration, 8.0f, false);
    if (Camera) Camera->SetEnabled(false);
  }
}
