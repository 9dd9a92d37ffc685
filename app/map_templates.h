// The map's templates: "PixelCanvas" (a canvas with its border) and "PixelArtBlock".
#pragma once

namespace platform {
class World;
}

namespace app {

void RegisterMapTemplates(platform::World& world);

}  // namespace app
