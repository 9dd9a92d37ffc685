// PlayerMoveLocal: axes to a move in the camera's (or the world's) frame, a damped turn toward
// it, and the Space and Return actions.
#include "player/player_move_local.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace {

constexpr float kTinyForward = 0.00001f;
constexpr float kTinyMove = 0.001f;
constexpr float kTinyTime = 0.0001f;
// ln(0.01): a blend factor of 1 - e^(kNinetyNine * t / damping) closes 99 % of a turn in
// `damping` seconds.
constexpr float kNinetyNine = -4.60517f;

}  // namespace

glm::vec3 PlayerMoveLocal::Forward() const {
  if (worldDirection) return {0.0f, 0.0f, 1.0f};
  const platform::Camera* camera = platform::Camera::Main(world());
  if (!camera) return glm::vec3(0.0f);
  glm::vec3 f = transform().position() - camera->transform().position();
  f.y = 0.0f;
  const float length = glm::length(f);
  return length > kTinyForward ? f / length : glm::vec3(0.0f);
}

void PlayerMoveLocal::Update() {
  const platform::Input& input = world().Get<platform::Input>();
  const float h = input.GetAxis("Horizontal");
  const float v = input.GetAxis("Vertical");
  if (glm::length(glm::vec2(h, v)) != 0.0f) {
    const glm::vec3 f = Forward();
    if (glm::length(f) > kTinyMove) {
      // Not normalised: a diagonal runs faster than `speed`.
      const glm::vec3 move = platform::LookRotation(f) * glm::vec3(h, 0.0f, v);
      if (glm::length(move) > kTinyMove) {
        const float dt = world().time().deltaTime;
        platform::Transform& self = transform();
        self.SetPosition(self.position() + move * speed * dt);
        if (rotatePlayer) {
          const glm::quat target = platform::LookRotation(glm::normalize(move));
          if (rotationDamping < kTinyTime)
            self.SetRotation(target);
          else if (dt >= kTinyTime)
            self.SetRotation(glm::slerp(self.rotation(), target,
                                        1.0f - std::exp(kNinetyNine * dt / rotationDamping)));
        }
      }
    }
  }
  if (input.GetKeyDown(platform::Key::Space) && spaceAction) spaceAction();
  if (input.GetKeyDown(platform::Key::Return) && enterAction) enterAction();
}
