// The frame's render size as a window host hands it to the game before each frame: the input's
// screen, every camera's pixel size and every canvas scaler.
#pragma once

#include <glm/glm.hpp>

namespace platform {

class World;

/// One pass over every object, inactive ones included, so a camera or canvas that wakes up
/// mid-frame already has the right size.
void ApplyRenderSize(World& world, glm::ivec2 size);

}  // namespace platform
