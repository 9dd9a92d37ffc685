// platform/sdl: the desktop window with its events and frame loop, and gamepad rumble. Uses
// audio, input and gl (and what they use).

// The desktop window host: an SDL window with an OpenGL 3.3 core context, its events fed into
// the World's Input, the render size kept on cameras and canvases, and the frame loop.
#pragma once

#include <cstdint>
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

namespace platform::sdl {

struct WindowOptions {
  int width = 540;  ///< window points; the portrait phone shape by default
  int height = 960;
  std::string title = "Tessera";
  bool hidden = false;  ///< never shown: tools that only render and read back
  bool vsync = true;
  /// Whether a display-less video driver (SDL's offscreen one) will do when none was asked for
  /// in SDL_VIDEODRIVER: yes for tools that only read frames back, no for a player's window.
  bool offscreenOk = false;
};

/// One window and its renderer. Per frame: PumpEvents, PrepareFrame, World::RunFrame, Present
/// (RunLoop does exactly that, with the measured frame time).
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Starts SDL video, opens the window, makes the GL context and Inits the renderer. False
  /// with the reason in `error` (no display, no GL 3.3, a renderer failure).
  bool Open(const WindowOptions& options, std::string& error);
  bool isOpen() const { return window_ != nullptr; }
  void Close();

  /// Feeds every pending event into world.Get<Input>(); false once the window has been closed.
  /// Calls onLeave once when the events closed, hid or minimised the window, took its focus or
  /// sent the app to the background.
  bool PumpEvents(World& world);

  /// The player may be leaving: the host saves what must not be lost here (it may be the last
  /// chance before the process is ended). Called between frames, never during one.
  std::function<void()> onLeave;
  /// A file was dropped on the window: its path, between frames, never during one.
  std::function<void(const std::string& path)> onFileDropped;
  /// Before the frame's logic: every camera's pixel size, every canvas scaler and the input's
  /// screen size set to the render size.
  void PrepareFrame(World& world);
  /// After the frame: draws the world and swaps.
  void Present(World& world);

  /// Runs frames until the window closes or `afterFrame` returns false: measured frame time
  /// (clamped by the world's clock to its maximum), paced to the world's target frame rate when
  /// the swap does not wait for the display.
  void RunLoop(World& world, const std::function<bool()>& afterFrame = {});

  const WindowView& view() const { return view_; }
  glm::ivec2 renderSize() const { return view_.renderSize; }
  gl::Renderer& renderer() { return *renderer_; }
  bool vsync() const { return vsync_; }
  /// Seconds of the last RunLoop frame, logic and drawing together.
  double lastFrameSeconds() const { return lastFrameSeconds_; }

 private:
  void UpdateView();
  int TouchIdFor(std::int64_t finger, bool create);

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<gl::Renderer> renderer_;
  WindowView view_;
  bool vsync_ = false;
  bool pace_ = true;  // sleep out the rest of a frame; off while the swap waits for the display
  int fastSwaps_ = 0;
  double lastFrameSeconds_ = 0.0;
  bool sdlStarted_ = false;
  // SDL finger ids to Input touch ids (small, stable while the finger is down).
  std::vector<std::pair<std::int64_t, int>> fingers_;
  int nextTouchId_ = 1;
};

}  // namespace platform::sdl
