// Spinner: turns its object steadily about its local vertical axis (coins).
#pragma once

#include "platform/core/object.h"

namespace app {

class Spinner : public platform::Component {
 public:
  float degreesPerSecond = 180.0f;
  void Update() override;
};

}  // namespace app
