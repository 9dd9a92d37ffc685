// platform/web: the browser page host (canvas, WebGL 2 context, touch, mouse and keys, the
// frame loop on the page's animation frames), vibration as haptics, and the key-value store on
// IndexedDB. Uses audio, input, gl and storage (and what they use).

// The page host: the canvas "#canvas" with a WebGL 2 context, its events fed into the World's
// Input, the render size kept on cameras and canvases, and the frame loop. The counterpart of
// the desktop's platform::sdl::Window, with the same calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/window_view.h"

namespace platform {
class World;
namespace gl {
class Renderer;
}
}  // namespace platform

namespace platform::web {

struct PageOptions {
  std::string title = "Tessera";
};

class Page {
 public:
  Page();
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  /// Makes the WebGL 2 context on the canvas, starts the renderer and listens to the page's
  /// events. False with the reason in `error` (no WebGL 2, a renderer failure).
  bool Open(const PageOptions& options, std::string& error);
  bool isOpen() const { return context_ != 0; }

  /// The player may be leaving (the page was hidden or is being unloaded): the host saves what
  /// must not be lost here. Called between frames, never during one.
  std::function<void()> onLeave;
  /// Before the frame's logic: every camera's pixel size, every canvas scaler and the input's
  /// screen size set to the render size.
  void PrepareFrame(World& world);
  /// After the frame: draws the world (the browser shows it when the frame callback returns).
  void Present(World& world);

  /// Runs a frame on each of the page's animation frames, with the measured frame time
  /// (clamped by the world's clock to its maximum), until `afterFrame` returns false. It returns
  /// at once: the page keeps running after main has returned, so the world, this page and
  /// whatever `afterFrame` uses must live on (allocate them, never on main's stack).
  void RunLoop(World& world, std::function<bool()> afterFrame = {});

  const WindowView& view() const { return view_; }
  glm::ivec2 renderSize() const { return view_.renderSize; }
  gl::Renderer& renderer() { return *renderer_; }
  /// Frames presented so far.
  long long framesPresented() const { return framesPresented_; }
  /// The game cannot go on: the page shows `text` to the player over the canvas.
  static void ShowFailure(const std::string& text);
  /// A point in render pixels as CSS pixels of the page's viewport.
  glm::vec2 RenderToPagePoint(glm::vec2 render) const;

  // Event entry points for the browser callbacks (public for them, not for callers).
  struct Events;

 private:
  void UpdateView();
  void Frame();
  void Leave();

  int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
  std::unique_ptr<gl::Renderer> renderer_;
  WindowView view_;
  glm::vec2 canvasOffset_{0.0f};  // the canvas's top-left corner in the viewport, CSS pixels
  World* world_ = nullptr;
  std::function<bool()> afterFrame_;
  double lastFrameMs_ = 0.0;
  long long framesPresented_ = 0;
  bool contextLost_ = false;  // the browser took the GPU away: nothing is drawn
  // Browser touch identifiers to Input touch ids.
  std::vector<std::pair<long, int>> touches_;
  int nextTouchId_ = 1;
};

}  // namespace platform::web
