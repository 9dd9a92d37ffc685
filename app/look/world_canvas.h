// Floating interfaces in the level's world: a world-space canvas laid out in pixel-like units,
// tilted to read square-on from the follow camera (the stations' and pick-ups' signs).
#pragma once

#include <glm/glm.hpp>

namespace platform {
class GameObject;
class World;
}  // namespace platform

namespace app {

/// The tilt of floating interfaces toward the follow camera: they face +z (the camera's side)
/// and lean back by the camera's pitch, so they read square-on from the perspective view.
glm::vec3 FacingFollowCamera(const glm::vec3& cameraOffset);

/// A world-space canvas "Canvas" under `parent`, turned to `facing` (Euler degrees), laid out in
/// pixel-like units (0.01 world units each), 200 units square.
platform::GameObject& WorldCanvas(platform::World& world, platform::GameObject& parent,
                                  const glm::vec3& facing);

}  // namespace app
