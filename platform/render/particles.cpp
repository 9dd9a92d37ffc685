// ParticleSystem: the pool, emission, and the step of the simulation.
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"

namespace platform {

// The live particles are the first live_ entries of pool_, so resetting the count is enough to end
// them. sized_ makes Awake and EmitAt keep this size, even a capacity of 0.
void ParticleSystem::SetCapacity(int capacity) {
  pool_.assign(size_t(std::max(capacity, 0)), Particle{});
  live_ = 0;
  sized_ = true;
}

void ParticleSystem::Awake() {
  if (!sized_) SetCapacity(kDefaultCapacity);
}

void ParticleSystem::OnDisable() {
  // Hidden particles do not wait to resume: a system shown again starts empty.
  Clear();
}

void ParticleSystem::Update() {
  const Time& time = world().time();
  Simulate(unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
}

float ParticleSystem::Random01() {
  if (!seeded_) {
    // Xorshift never leaves a state of 0, so a zero seed starts from 1.
    state_ = seed ? seed : 1u;
    seeded_ = true;
  }
  // xorshift32: small, fixed on every platform, and independent of the game's random numbers.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits fit a float exactly. The result runs from 0 to 1 with 1 included, which is why
  // EmitAt caps its palette index.
  return float(state_ >> 8) * (1.0f / 16777215.0f);
}

// The returned slot may still hold an ended or replaced particle, so the caller must set every
// field. A full pool is searched from end to end for the smallest serial, and live_ stays as it
// is.
ParticleSystem::Particle& ParticleSystem::Slot() {
  if (live_ < int(pool_.size())) return pool_[size_t(live_++)];
  auto oldest =
      std::min_element(pool_.begin(), pool_.end(),
                       [](const Particle& a, const Particle& b) { return a.serial < b.serial; });
  return *oldest;
}

int ParticleSystem::Emit(int count) {
  return EmitAt(space == Space::World ? transform().position() : glm::vec3(0.0f), count, nullptr);
}

int ParticleSystem::EmitAt(const glm::vec3& point, int count) {
  return EmitAt(point, count, nullptr);
}

int ParticleSystem::EmitAt(const glm::vec3& point, int count, const Color& color) {
  return EmitAt(point, count, &color);
}

int ParticleSystem::EmitAt(const glm::vec3& point, int count, const Color* color) {
  if (!sized_) SetCapacity(kDefaultCapacity);  // emitted before waking
  if (pool_.empty() || count <= 0) return 0;
  count = MotionPreference::BurstCount(count, thinned_);
  // Limits given in the wrong order are swapped: 1.0 and 0.6 still draw from 0.6 to 1.0. The floor
  // keeps each lifetime above zero.
  const float shortest = std::max(std::min(lifetimeMin, lifetimeMax), 1e-4f);
  const float longest = std::max(std::max(lifetimeMin, lifetimeMax), shortest);
  // A burst larger than the pool overwrites its own first particles: 100 into 64 slots leaves the
  // last 64, yet 100 is returned.
  for (int i = 0; i < count; ++i) {
    Particle& p = Slot();
    const glm::vec3 unit{RandomRange(-1.0f, 1.0f), RandomRange(-1.0f, 1.0f),
                         RandomRange(-1.0f, 1.0f)};
    p.position = point + emitExtent * unit;
    const glm::vec3 spread{RandomRange(-1.0f, 1.0f), RandomRange(-1.0f, 1.0f),
                           RandomRange(-1.0f, 1.0f)};
    p.velocity = velocity + velocitySpread * spread;
    if (color)
      p.color = *color;
    else if (palette.empty())
      p.color = kWhite;
    else
      p.color = palette[std::min(size_t(Random01() * float(palette.size())), palette.size() - 1)];
    p.age = 0.0f;
    p.lifetime = RandomRange(shortest, longest);
    p.angle = randomAngle ? RandomRange(0.0f, 360.0f) : 0.0f;
    p.spin = RandomRange(spinMin, spinMax);
    p.serial = nextSerial_++;
  }
  return count;
}

void ParticleSystem::Simulate(float seconds) {
  if (seconds <= 0.0f || live_ == 0) return;
  // Exponential decay makes the drag independent of the frame rate: two half steps multiply to the
  // same factor as one whole step.
  const float keep = drag > 0.0f ? std::exp(-drag * seconds) : 1.0f;
  for (int i = 0; i < live_;) {
    Particle& p = pool_[size_t(i)];
    p.age += seconds;
    if (p.age >= p.lifetime) {
      // The last live one takes its place: the pool stays dense.
      p = pool_[size_t(--live_)];
      // The index stays put, so the particle just moved here gets its own step in this pass.
      continue;
    }
    p.velocity = (p.velocity + gravity * seconds) * keep;
    p.position += p.velocity * seconds;
    p.angle = std::fmod(p.angle + p.spin * seconds, 360.0f);
    ++i;
  }
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / std::max(p.lifetime, 1e-6f), 0.0f, 1.0f);
  return sizeStart + (sizeEnd - sizeStart) * t;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  Color c = p.color;
  // With fadeOut at 0.3, a particle with 0.15 of its life left is drawn at half its alpha.
  const float left = 1.0f - std::clamp(p.age / std::max(p.lifetime, 1e-6f), 0.0f, 1.0f);
  if (fadeOut > 0.0f && left < fadeOut) c.a *= left / fadeOut;
  return c;
}

}  // namespace platform
