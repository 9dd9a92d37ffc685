// PapertileRainbow: a decoration that colours every paper sheet in the scene along a gradient,
// lowest sheet first, and turns each a little about the vertical axis.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

/// Colour keys at times 0..1, blended linearly between neighbours; held flat past the ends.
struct Gradient {
  struct Key {
    float time = 0.0f;
    platform::Color color{1.0f};
  };
  std::vector<Key> keys;  ///< in increasing time

  platform::Color Evaluate(float time) const;
};

class PapertileRainbow : public platform::Behaviour {
 public:
  ::Gradient Gradient;

  /// Each time it is enabled: the k-th of n sheets by world height gets the colour at k / n and
  /// a random turn in [-6, 6] degrees. Sheets show it when they start.
  void OnEnable() override;
};
