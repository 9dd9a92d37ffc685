// ParticleSystem: bursts of small pictures (an atlas sprite each) that fly off with a spread of
// start velocities, fall under gravity, slow with drag, spin, grow or shrink, and fade out at
// the end of their life. A fixed pool: the capacity is set once and nothing is allocated
// afterwards, however many bursts follow.
//
// Two spaces. World: particles live in world coordinates (they stay where they were emitted
// when the emitter moves) and are drawn as quads facing the camera, every world-space system
// of the frame in one draw. Screen: the system sits under a screen-space canvas; particles
// live in its object's local interface units (x right, y up, z unused) and are drawn with that
// canvas, over what the canvas drew before them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"

namespace platform {

class ParticleSystem : public Component {
 public:
  enum class Space { World, Screen };

  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    Color color = kWhite;  ///< the colour picked at birth (before the fade)
    float age = 0.0f;
    float lifetime = 1.0f;
    float angle = 0.0f;        ///< degrees, in the plane it is drawn in
    float spin = 0.0f;         ///< degrees per second
    std::uint64_t serial = 0;  ///< birth order: the smallest is the oldest
  };

  static constexpr int kDefaultCapacity = 64;

  Space space = Space::World;
  std::string sprite = "Circle";  ///< the atlas sprite each particle shows
  /// Each particle takes one of these at random (an empty palette gives white).
  std::vector<Color> palette{kWhite};
  /// Start velocity: `velocity` plus a uniform spread of ±`velocitySpread` on each axis.
  glm::vec3 velocity{0.0f, 3.0f, 0.0f};
  glm::vec3 velocitySpread{1.0f, 1.0f, 1.0f};
  /// Birth places lie uniformly within ±`emitExtent` of the emission point.
  glm::vec3 emitExtent{0.0f};
  glm::vec3 gravity{0.0f, -9.8f, 0.0f};  ///< units per second², in the system's space
  float drag = 0.0f;                     ///< velocity lost per second: v *= exp(-drag · dt)
  float lifetimeMin = 0.6f;              ///< seconds, each particle its own in [min, max]
  float lifetimeMax = 1.0f;
  float sizeStart = 0.2f;  ///< width at birth, in the system's units
  float sizeEnd = 0.2f;    ///< width at the end of life (linear in between)
  float aspect = 1.0f;     ///< height over width (confetti strips are below 1)
  /// The last fraction of a life over which a particle fades to transparent.
  float fadeOut = 0.3f;
  float spinMin = 0.0f;  ///< degrees per second, each particle its own in [min, max]
  float spinMax = 0.0f;
  bool randomAngle = false;          ///< a random start angle instead of 0
  bool unscaledTime = false;         ///< runs on real time (through pauses and slow motion)
  std::uint32_t seed = 0x9e3779b9u;  ///< its own random sequence: the game's is left alone

  /// Sets the pool to `capacity` particles (at least 0) and clears it. Called at creation;
  /// the pool is made at kDefaultCapacity on waking when this was not called.
  void SetCapacity(int capacity);
  int capacity() const { return int(pool_.size()); }

  /// Emits `count` particles at the object's position (world space) or its local origin
  /// (screen space). When the pool is full each new particle takes the place of the oldest
  /// live one, so a fresh burst always shows. While the player asks for less motion
  /// (MotionPreference) a third of the particles are emitted. Returns the number emitted.
  int Emit(int count);
  /// The same at `point` (world coordinates, or the object's local units in screen space).
  int EmitAt(const glm::vec3& point, int count);
  /// The same, every particle of the burst in `color` instead of a palette colour.
  int EmitAt(const glm::vec3& point, int count, const Color& color);
  /// Ends every particle at once.
  void Clear() { live_ = 0; }

  /// Moves every live particle on by `seconds` and ends those past their lifetime. The frame
  /// tick calls it with the frame's delta.
  void Simulate(float seconds);

  /// The live particles, in no particular order.
  const Particle* begin() const { return pool_.data(); }
  const Particle* end() const { return pool_.data() + live_; }
  int liveCount() const { return live_; }

  /// Drawn width and colour (with the fade) of a particle now.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  float Random01();
  float RandomRange(float lo, float hi) { return lo + (hi - lo) * Random01(); }
  int EmitAt(const glm::vec3& point, int count, const Color* color);
  Particle& Slot();

  std::vector<Particle> pool_;
  int live_ = 0;
  bool sized_ = false;
  std::uint64_t nextSerial_ = 0;
  std::uint32_t state_ = 0;
  bool seeded_ = false;
  int thinned_ = 0;  // particles owed to the next burst while motion is reduced
};

}  // namespace platform
