// Character moves: sub-steps that push the capsule out of solids, keep it in its containment
// boxes and on the floor; velocity from the net displacement.
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace platform {
namespace {

// Caps the work of one Move. With radius 0.5 a sub-step is at most 0.25 until the move exceeds 8
// units; longer moves take longer sub-steps.
constexpr int kMaxSubSteps = 32;
constexpr int kSolverPasses = 4;

CapsuleShape Translated(const CapsuleShape& c, const glm::vec3& by) {
  return {c.a + by, c.b + by, c.radius};
}

// Which side a push came from: up pushes are ground, down pushes a ceiling.
int FlagOf(const glm::vec3& push) {
  const float length = glm::length(push);
  if (length <= 0.0f) return CharacterController::kNone;
  const float up = push.y / length;
  // 0.7 is the cosine of about 45 degrees, so steeper slopes count as sides and do not ground the
  // character.
  if (up > 0.7f) return CharacterController::kBelow;
  if (up < -0.7f) return CharacterController::kAbove;
  return CharacterController::kSides;
}

}  // namespace

CapsuleShape CharacterController::capsule() const {
  return WorldCapsule(transform().localToWorldMatrix(), center, radius, height);
}

int CharacterController::Move(const glm::vec3& displacement) {
  if (!isActiveAndEnabled()) return flags_;
  Transform& t = transform();
  const float dt = world().time().deltaTime;
  // No collision work is done here, so grounded_ keeps its value and a character at rest stays
  // grounded.
  if (displacement == glm::vec3(0.0f)) {
    velocity_ = glm::vec3(0.0f);
    flags_ = grounded_ ? kBelow : kNone;
    return flags_;
  }
  const glm::vec3 startLocal = t.localPosition();
  const glm::vec3 start = t.position();
  const CapsuleShape atStart = capsule();

  PhysicsWorld& physics = world().Get<PhysicsWorld>();
  // Solids are gathered once for the whole path and reused by each sub-step. The margin also takes
  // in those within the skin gap.
  Bounds sweep = Shape::Of(atStart).bounds();
  sweep.Encapsulate(Shape::Of(Translated(atStart, displacement)).bounds());
  sweep.Expand(2.0f * skinWidth);
  physics.CollectSolids(sweep, solids_);
  physics.CollectContainers((atStart.a + atStart.b) * 0.5f, containers_);

  flags_ = kNone;
  const float distance = glm::length(displacement);
  // Half a radius per sub-step keeps the capsule from jumping over thin solids, and the 0.01
  // minimum avoids dividing by zero. Radius 0.5 and distance 1.1 give ceil(4.4) = 5 steps of 0.22.
  const float stepLimit = std::max(radius * 0.5f, 0.01f);
  const int steps = std::clamp(static_cast<int>(std::ceil(distance / stepLimit)), 1, kMaxSubSteps);
  const glm::vec3 step = displacement / static_cast<float>(steps);
  glm::vec3 position = start;
  for (int i = 0; i < steps; ++i) {
    const glm::vec3 previous = position;
    position = Resolve(position + step, previous, atStart, start);
  }

  // Compares the net result, so pushes that cancel the move count as standing still.
  if (glm::length(position - start) < kMinMoveDistance) {
    t.SetLocalPosition(startLocal);  // bit for bit where it was: the velocity is exactly zero
    velocity_ = glm::vec3(0.0f);
  } else {
    t.SetPosition(position);
    velocity_ = dt > 0.0f ? (t.position() - start) / dt : glm::vec3(0.0f);
  }
  grounded_ = (flags_ & kBelow) != 0;
  return flags_;
}

bool CharacterController::SimpleMove(const glm::vec3& speed) {
  if (!isActiveAndEnabled()) return grounded_;
  const float dt = world().time().deltaTime;
  // Gravity adds up only while airborne. With gravity.y −10 and dt 0.1 the first airborne frame
  // has speed −1 and falls 0.1, the next −2 and 0.2.
  verticalSpeed_ = grounded_ ? 0.0f : verticalSpeed_ + world().Get<PhysicsWorld>().gravity.y * dt;
  Move(glm::vec3(speed.x * dt, verticalSpeed_ * dt, speed.z * dt));
  if (grounded_) verticalSpeed_ = 0.0f;
  return grounded_;
}

glm::vec3 CharacterController::Resolve(glm::vec3 position, const glm::vec3& previous,
                                       const CapsuleShape& atStart, const glm::vec3& start) {
  // A push out of one solid can lead into another, so the list is repeated until a pass pushes
  // nothing or the passes run out.
  for (int pass = 0; pass < kSolverPasses; ++pass) {
    bool pushed = false;
    for (const Shape& solid : solids_) {
      // Rebuilt for each solid because earlier pushes have moved position.
      const CapsuleShape moved = Translated(atStart, position - start);
      glm::vec3 push;
      const bool hit = solid.kind == Shape::Kind::Box
                           ? SeparateCapsuleFromBox(moved, solid.box, skinWidth, push)
                           : SeparateCapsules(moved, solid.capsule, skinWidth, push);
      if (!hit) continue;
      position += push;
      flags_ |= FlagOf(push);
      pushed = true;
    }
    if (!pushed) break;
  }

  // Containers come after the solids, so their correction has the last word over a solid's push.
  for (const BoxShape& box : containers_) {
    const CapsuleShape moved = Translated(atStart, position - start);
    const glm::vec3 a = box.ToLocal(moved.a);
    const glm::vec3 b = box.ToLocal(moved.b);
    for (int i = 0; i < 3; ++i) {
      // Limits for the capsule's end points, not its surface. Half size 2 and radius 0.5 allow
      // −1.5 to 1.5, so an end at 1.8 shifts by −0.3.
      const float lo = -box.half[i] + moved.radius;
      const float hi = box.half[i] - moved.radius;
      const float least = std::min(a[i], b[i]);
      const float most = std::max(a[i], b[i]);
      float shift = 0.0f;
      if (lo > hi) {
        shift = -(least + most) * 0.5f;  // thinner than the capsule: centre it
      } else if (most > hi) {
        shift = hi - most;
      } else if (least < lo) {
        shift = lo - least;
      }
      if (shift == 0.0f) continue;
      position += box.axis[i] * shift;
      flags_ |= FlagOf(box.axis[i] * shift);
    }
  }

  // The floor stops a descent; a capsule already reaching below it is not lifted.
  const float floor = world().Get<PhysicsWorld>().floorHeight;
  // Height of the capsule's lowest point relative to position.
  const float bottomOffset = std::min(atStart.a.y, atStart.b.y) - atStart.radius - start.y;
  const float bottom = position.y + bottomOffset;
  if (bottom < floor) {
    // With floor 0 and bottomOffset −1, going from y 1.2 to 0.9 lands at 1. Starting below, from
    // 0.5 to 0.3, stays at 0.5, while a rise is kept.
    position.y = previous.y + bottomOffset >= floor ? floor - bottomOffset
                                                    : std::max(position.y, previous.y);
    // Being below the floor also counts as grounded, which stops SimpleMove from building up fall
    // speed.
    flags_ |= kBelow;
  } else if (bottom <= floor + skinWidth) {
    // Within the skin gap the capsule counts as standing without being moved.
    flags_ |= kBelow;
  }
  return position;
}

}  // namespace platform
