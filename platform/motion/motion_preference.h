// MotionPreference: the player's wish for less motion on screen, process-wide like the haptics
// switch. Set from the player's settings; read by decorative tweens, particle bursts and sways.
#pragma once

namespace platform {

class MotionPreference {
 public:
  /// Decorative tweens play this many times faster while motion is reduced (half the time).
  static constexpr float kReducedTweenSpeed = 2.0f;
  /// Particle bursts keep one particle in this many while motion is reduced.
  static constexpr int kReducedParticleShare = 3;

  static void SetReduced(bool reduced) { reduced_ = reduced; }
  static bool Reduced() { return reduced_; }
  /// The factor on a decorative tween's time step: kReducedTweenSpeed when reduced, else 1.
  static float DecorativeSpeed() { return reduced_ ? kReducedTweenSpeed : 1.0f; }
  /// How many particles of a burst of `count` are emitted: all, or while reduced a third,
  /// the remainder carried in `carry` (kept by the emitter) into its next burst, so that a
  /// stream of small bursts thins to a third too, not to one particle a burst.
  static int BurstCount(int count, int& carry) {
    if (!reduced_ || count <= 0) return count;
    const int owed = count + carry;
    carry = owed % kReducedParticleShare;
    return owed / kReducedParticleShare;
  }

 private:
  static inline bool reduced_ = false;
};

}  // namespace platform
