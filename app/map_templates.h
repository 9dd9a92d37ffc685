// The map's templates as scene data: "PixelCanvas" (a canvas with its island border) and
// "PixelArtBlock" (a block's world-space canvas: preview, frame, play button and marks).
#pragma once

namespace platform {
class World;
}

/// Registers "PixelCanvas" and "PixelArtBlock" in the world's templates, both stored inactive
/// so the map build sets their fields before they wake.
void RegisterMapTemplates(platform::World& world);
