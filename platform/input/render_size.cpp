// The render size onto the input, the cameras and the canvas scalers.
#include "platform/input/render_size.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_rect.h"

namespace platform {

void ApplyRenderSize(World& world, glm::ivec2 size) {
  world.Get<Input>().SetScreenSize(glm::vec2(size));
  for (const auto& object : world.objects()) {
    for (const auto& component : object->components()) {
      if (auto* camera = dynamic_cast<Camera*>(component.get())) {
        camera->pixelWidth = size.x;
        camera->pixelHeight = size.y;
      } else if (auto* scaler = dynamic_cast<CanvasScaler*>(component.get())) {
        scaler->Apply(glm::vec2(size));
      }
    }
  }
}

}  // namespace platform
