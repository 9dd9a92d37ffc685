// Debug lines: expiry and the box outline.
#include "platform/core/debug_lines.h"

#include <algorithm>

namespace platform {

// Compacts the list by removing lines whose end time has come, and turns a box into its twelve
// edges.
void DebugLines::Expire(double now) {
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                              [now](const DebugLine& l) { return l.until <= now; }),
               lines_.end());
}

void DrawBox(DebugLines& lines, const Bounds& box, const glm::vec4& color, double now,
             float seconds) {
  const glm::vec3 lo = box.min();
  const glm::vec3 hi = box.max();
  auto corner = [&](int i) {
    return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  };
  // An edge joins two corners whose indices differ in one bit. Taking just the clear bits adds it
  // once: corner 0 links to 1, 2 and 4, corner 7 to none.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) lines.Add(corner(i), corner(i | bit), color, now + seconds);
}

}  // namespace platform
