// platform/gl: the OpenGL renderer that draws a frame's draw list, with its shaders. Uses draw
// (and what it uses).

// The OpenGL renderer: draws a World as its main camera sees it (meshes instanced by mesh and
// material, the cell floor as one layer, sprites, shadows, labels, outlines, world-space and
// screen-space canvases) into an internal target at the render resolution, then scales that
// onto the window. OpenGL 3.3 core on desktop, WebGL 2 (OpenGL ES 3.0) on the web. Raw images'
// textures are sent when first drawn and again only when changed; a texture's GPU copy goes
// in the first frame drawn after its last owner let go.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/image/image.h"

namespace platform {
class World;
}

namespace platform::gl {

/// What the last frame cost the GPU side.
struct FrameStats {
  int drawCalls = 0;  ///< draw calls of the whole frame, the final blit included
  int triangles = 0;
  int textureUploads = 0;  ///< code-made textures sent to the GPU (made, replaced or updated)
  int texturesHeld = 0;    ///< code-made textures with a GPU copy after the frame
  int samples = 0;         ///< samples a pixel of the target drawn into (0: no multisampling)
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles shaders and builds the atlases. Needs a current context; false with a message
  /// in `error` when something cannot be made.
  bool Init(std::string& error);
  /// Draws one frame: the world at `renderSize` pixels into the internal target, then that
  /// target scaled (letterboxed, aspect kept) onto the default framebuffer of `windowSize`.
  void Render(World& world, glm::ivec2 renderSize, glm::ivec2 windowSize);
  const FrameStats& lastFrame() const;
  /// The last rendered frame at the render resolution, as an RGBA image.
  Image Screenshot() const;
  /// Debug lines are a drawing aid, off unless asked for.
  void SetDrawDebugLines(bool value);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gl
