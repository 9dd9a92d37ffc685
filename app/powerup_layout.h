// The powerups composed in code: the six effect templates with their looks, the three offer
// buttons (a pick-up on the floor, a round screen button, a timed popup card), the badge of a
// running effect, the small components that animate them, and the level's offer points.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class GameManager;
class PowerupButton;
namespace platform {
class ParticleSystem;
class World;
}  // namespace platform

namespace app {

/// Registers the effect templates (named as their kinds: "PaintBomb", "FillAgain",
/// "AllColorsInOne", "InfiniteBackpack", "RunMaxSpeed", "X3Money"), the offer buttons
/// ("PowerupButtonGround", "PowerupButtonUI", "PowerupButtonPopup") and the running effect's
/// badge ("ActivePowerupIdenticator"). Copies come out inactive. Floating interfaces lean toward
/// the follow camera, which sits at `cameraOffset` from what it watches.
void RegisterPowerupTemplates(platform::World& world, const glm::vec3& cameraOffset);

/// Places the level's four floor points where pick-ups appear, under `scene`, in the band
/// between the picture and the first printer row that every run crosses, and lists them in
/// `gm.powerupPoints`.
void BuildPowerupPoints(platform::World& world, platform::GameObject& scene, GameManager& gm);

/// A floor pick-up: the player stepping into its trigger presses its button.
class PowerupPickup : public platform::Component {
 public:
  platform::Ref<::PowerupButton> button;

  void OnTriggerEnter(platform::Collider& other) override;
};

/// The ring of an offer that does not stand for ever: counts the seconds it has been shown and
/// fills `ring` with the share of `timeoutSeconds` left (the offers' timeout once it starts).
class OfferTimeout : public platform::Component {
 public:
  platform::Ref<platform::UIImage> ring;
  float standSeconds = 0.0f;
  float timeoutSeconds = 60.0f;

  void Start() override;
  void Update() override;
};

/// Bobs its object up and down about where it was first seen, `amplitude` units each way.
class Bob : public platform::Component {
 public:
  float amplitude = 0.12f;
  float periodSeconds = 1.6f;

  void LateUpdate() override;

 private:
  bool restKnown_ = false;
  glm::vec3 rest_{0.0f};
  float time_ = 0.0f;
};

/// Keeps its object on the player's spot (plus `offset`) after the frame's moves, so what it
/// carries (a trail, a label, a glow) goes with the runner.
class FollowPlayer : public platform::Component {
 public:
  glm::vec3 offset{0.0f};

  void LateUpdate() override;
};

/// Leaves specks behind as its object travels: `perUnit` of them for every unit moved, none
/// while it stands.
class TrailEmitter : public platform::Component {
 public:
  platform::Ref<platform::ParticleSystem> particles;
  float perUnit = 4.0f;

  void LateUpdate() override;

 private:
  bool placed_ = false;
  glm::vec3 last_{0.0f};
  float owed_ = 0.0f;
};

/// Swells the player's backpack to `factor` times its size while it is shown, and puts the size
/// back when it goes.
class BackpackSwell : public platform::Component {
 public:
  float factor = 1.25f;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }
  bool swollen() const { return swollen_; }

 private:
  platform::Ref<platform::GameObject> pack_;
  glm::vec3 restScale_{1.0f};
  bool swollen_ = false;
};

/// Runs its sprite's tint round the colour wheel, `turnsPerSecond` times a second.
class HueCycle : public platform::Component {
 public:
  platform::Ref<platform::SpriteRenderer> sprite;
  float turnsPerSecond = 0.35f;
  float saturation = 0.55f;
  float alpha = 0.75f;

  void LateUpdate() override;

 private:
  float phase_ = 0.0f;
};

}  // namespace app
