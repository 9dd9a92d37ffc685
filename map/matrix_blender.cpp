// MatrixBlender: entry-wise projection blends driven by a routine, one frame at a time.
#include "map/matrix_blender.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

glm::mat4 MatrixBlender::MatrixLerp(const glm::mat4& from, const glm::mat4& to, float time) {
  const float t = std::clamp(time, 0.0f, 1.0f);
  glm::mat4 out(0.0f);
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      out[column][row] = from[column][row] + t * (to[column][row] - from[column][row]);
  return out;
}

platform::Routine MatrixBlender::LerpFromTo(glm::mat4 src, glm::mat4 dest, float duration,
                                            float ease, bool reverse) {
  const double start = world().time().time;
  for (;;) {
    const float elapsed = static_cast<float>(world().time().time - start);
    if (!(elapsed < duration)) break;  // also ends a zero or negative duration at once
    const float t = elapsed / duration;
    // Reversed: fast at first, settling slowly; otherwise slow at first, ending fast.
    const float f = reverse ? 1.0f - std::pow(1.0f - t, ease) : std::pow(t, ease);
    if (m_camera) m_camera->SetProjectionOverride(MatrixLerp(src, dest, f));
    co_await NextFrame();
  }
  if (m_camera) m_camera->SetProjectionOverride(dest);
}

void MatrixBlender::BlendToMatrix(const glm::mat4& targetMatrix, float duration, float ease,
                                  bool reverse) {
  StopAllRoutines();  // a blender runs only blends
  if (!m_camera) {
    platform::LogError("MatrixBlender: no camera to blend");
    return;
  }
  StartRoutine(LerpFromTo(m_camera->projectionMatrix(), targetMatrix, duration, ease, reverse));
}
