// EndConfetti: a burst of confetti over the end screen each time it opens.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/render/particles.h"

class PixelArt;

namespace app {

/// Bursts `burst` pieces from its canvas-space particle system when its screen opens, in the
/// finished picture's colours (a festive set without a picture). The pieces fly up and out,
/// flutter down over the screen and fade; closing the screen clears them.
class EndConfetti : public platform::Component {
 public:
  platform::Ref<platform::ParticleSystem> particles;
  int burst = 110;

  void OnEnable() override;
  /// The picture's colours, in order, with gold and white; the festive set when the picture
  /// has fewer than two colours.
  static std::vector<platform::Color> Palette(const PixelArt* art);
};

}  // namespace app
