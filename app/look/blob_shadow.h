// BlobShadow: a soft round shadow lying on the floor under its parent, smaller and fainter as
// the parent rises (a falling coin), drawn over the floor layer.
#pragma once

#include "platform/core/object.h"
#include "platform/render/render.h"

namespace app {

class BlobShadow : public platform::Component {
 public:
  float diameter = 1.0f;    ///< world units with the parent on the floor
  float opacity = 0.9f;     ///< alpha, times the sprite's own soft dark one, on the floor
  float fadeHeight = 4.0f;  ///< parent height at which the shadow has shrunk to half
  static constexpr float kLift = 0.015f;  ///< above the floor, so the floor layer stays below

  /// Adds a shadow child under `parent`: a SpriteRenderer "BlobShadow" and this component.
  static BlobShadow& AddTo(platform::World& world, platform::GameObject& parent, float diameter);

  void LateUpdate() override;

 private:
  platform::Ref<platform::SpriteRenderer> sprite_;
};

}  // namespace app
