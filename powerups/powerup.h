// Powerup effects: the base every effect shares (its entry among the running ones, its badge, its
// end) and the six kinds: the paint bomb, the refill, all colours in one backpack, the larger
// backpack, the top speed and triple coins. Each also says when offering it in a popup is useful.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "powerups/powerup_manager.h"

class PixelArt;
namespace platform {
class Animator;
class Transform;
}  // namespace platform

class Powerup : public platform::Behaviour {
 public:
  std::string PowerUpName;
  float Timer = 0.0f;  ///< seconds of effect left
  bool onGround = false;
  bool onScreen = false;
  platform::Color PopupColor{1.0f, 1.0f, 1.0f, 1.0f};
  /// The kind's picture (a sprite name), copied into its buttons and its badge.
  std::string Visual;
  /// The catalogue entry of this run, set before Init.
  PowerupManager::PowerupClass* connectedClass = nullptr;

  /// Starts the run at `spawnPoint` for `time` seconds: the entry among the running ones, the
  /// timer, the badge; then the effect's own routine, whose first step runs at once.
  virtual void Init(platform::Transform& spawnPoint, float time);
  /// Whether a popup offering this kind is useful now. Never fails: no level, player or
  /// backpack reads as "not useful" (the base: always useful).
  virtual bool Condution() { return true; }
  /// Ends the run: the entry leaves the running ones, the object goes.
  void Finished();
  bool finished() const { return finished_; }

 protected:
  /// Another run of the same kind is still under way (its hold must not be released).
  bool OtherRunOfKind() const;
  /// The level being played, or null.
  static PixelArt* CurrentArt();

 private:
  bool finished_ = false;
};

/// The four effects that last Timer seconds: each frame they apply their hold, and once the
/// countdown passes below zero they apply their release (unless another run of the same kind
/// holds on) and end.
class TimedPowerup : public Powerup {
 public:
  void Init(platform::Transform& spawnPoint, float time) override;

 protected:
  virtual void Begin() {}
  virtual void Hold() = 0;
  virtual void Release() = 0;

 private:
  Routine Run();
};

class AllColorsInOne : public TimedPowerup {
 public:
  bool Condution() override;

 protected:
  void Hold() override;
  void Release() override;
};

class InfiniteBackpackPowerup : public TimedPowerup {
 public:
  static constexpr int kCapacity = 500;
  bool Condution() override;

 protected:
  void Begin() override;
  void Hold() override;
  void Release() override;
};

class RunMaxSpeed : public TimedPowerup {
 public:
  bool Condution() override;
  /// The speed of the run: "Speed" at its last level (0 without the upgrade).
  static float TopSpeed();

 protected:
  void Begin() override;
  void Hold() override;
  void Release() override;

 private:
  float top_ = 0.0f;
};

class X3Money : public TimedPowerup {
 public:
  static constexpr int kCoinsPerCell = 3;
  bool Condution() override;

 protected:
  void Begin() override;
  void Hold() override;
  void Release() override;
};

/// Refills the empty backpack in a burst of single sheets: the last colour carried first, then
/// the colours least complete, up to three more, each only up to what its cells still need.
class FillAgain : public Powerup {
 public:
  float FillSpeed = 0.005f;  ///< seconds a sheet, derived from fillTime when the run starts
  float fillTime = 5.0f;

  void Init(platform::Transform& spawnPoint, float time) override;
  bool Condution() override;

 private:
  Routine Run();
};

/// Tells when the bomb's explosion animation reaches its blast.
class ExplodeListener : public platform::Component {
 public:
  bool exploded = false;
  void Explode() { exploded = true; }
};

/// Drops on the player's spot and paints every unpainted cell within PaintRadius, a sheet flying
/// from the blast into each, its coins dropping after it.
class PaintBomb : public Powerup {
 public:
  /// A blast that never comes ends the bomb after this many seconds (it also ends with its
  /// level): the kind does not stay running for ever.
  static constexpr float kBlastPatience = 5.0f;

  float PaintRadius = 10.0f;
  platform::Ref<platform::Animator> Animator;
  platform::Ref<::ExplodeListener> ExplodeListener;

  void Awake() override;  ///< the remote radius
  void Init(platform::Transform& spawnPoint, float time) override;

 private:
  Routine Run(platform::Ref<platform::GameObject> spawnPoint);
};
