// PerspectiveSwitcher: the two fixed projections and the Space-key toggle between them.
#include "map/perspective_switcher.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "map/matrix_blender.h"
#include "platform/render/camera.h"

// Start computes both matrices once, so a later change of screen size or `fov` does not reach
// them; Update then flips `orthoOn` and has the blender move to the other matrix.
void PerspectiveSwitcher::Start() {
  m_camera = gameObject().GetComponent<platform::Camera>();
  if (m_camera)
    aspect = static_cast<float>(m_camera->pixelWidth) /
             static_cast<float>(std::max(m_camera->pixelHeight, 1));
  ortho = glm::orthoRH_NO(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize,
                          orthographicSize, near, far);
  perspective = glm::perspectiveRH_NO(glm::radians(fov), aspect, near, far);
  if (m_camera) m_camera->SetProjectionOverride(ortho);
  orthoOn = true;
  blender = gameObject().GetComponent<MatrixBlender>();
  if (blender && !blender->m_camera) blender->m_camera = m_camera;
}

void PerspectiveSwitcher::Update() {
  if (!SpaceKeyDown || !SpaceKeyDown()) return;
  const bool wasOrtho = orthoOn;
  orthoOn = !orthoOn;
  if (!blender) return;
  // Halfway through, the blend to perspective has gone 0.5^8, about 0.004 of the way, and the
  // reversed one back about 0.996, so both stay near the orthographic view longest.
  if (wasOrtho)
    blender->BlendToMatrix(perspective, 1.0f, 8.0f, false);
  else
    blender->BlendToMatrix(ortho, 1.0f, 8.0f, true);
}
