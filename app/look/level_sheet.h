// LevelSheet: keeps a sheet of paper lying level whatever its holder's tilt, turned only by the
// holder's heading, so carried and flying sheets read as flat paper.
#pragma once

#include "platform/core/object.h"

namespace app {

class LevelSheet : public platform::Component {
 public:
  /// Runs after the tweens of the frame have turned the holder.
  void LateUpdate() override;
};

}  // namespace app
