// Debug lines: segments that last a number of seconds, a drawing aid with no effect on play. The
// World keeps them and drops the expired ones each frame; a drawing backend shows the rest.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/geometry.h"

namespace platform {

struct DebugLine {
  glm::vec3 from;
  glm::vec3 to;
  glm::vec4 color;  ///< RGBA, 0..1
  double until;     ///< scaled game time at which the line disappears
};

class DebugLines {
 public:
  void Add(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color, double until) {
    lines_.push_back({from, to, color, until});
  }
  /// Drops lines whose time has passed.
  void Expire(double now);
  const std::vector<DebugLine>& lines() const { return lines_; }

 private:
  std::vector<DebugLine> lines_;
};

/// The twelve edges of a box as debug lines lasting `seconds`.
void DrawBox(DebugLines& lines, const Bounds& box, const glm::vec4& color, double now,
             float seconds);

}  // namespace platform
