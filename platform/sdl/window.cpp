// The SDL window host: window and GL context, events to Input, render size, frame pacing.
#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/world.h"
#include "platform/gl/renderer.h"
#include "platform/input/input.h"
#include "platform/input/render_size.h"

namespace platform::sdl {

namespace {

SDL_Window* AsWindow(void* w) {
  return static_cast<SDL_Window*>(w);
}

// The keys the game reads, by physical position.
bool KeyFor(SDL_Scancode code, Key& key) {
  // Letters are mapped by their distance from A, which needs A to Z to be consecutive in Key as
  // they are in SDL: SDL_SCANCODE_C lies 2 past A and gives the Key 2 past Key::A.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    key = static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    return true;
  }
  // Both Enter keys become Return. On false, key is left unwritten, so a caller must test the
  // result before reading it.
  switch (code) {
    case SDL_SCANCODE_SPACE:
      key = Key::Space;
      return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      key = Key::Return;
      return true;
    case SDL_SCANCODE_ESCAPE:
      key = Key::Escape;
      return true;
    case SDL_SCANCODE_BACKSPACE:
      key = Key::Backspace;
      return true;
    case SDL_SCANCODE_TAB:
      key = Key::Tab;
      return true;
    case SDL_SCANCODE_LEFT:
      key = Key::LeftArrow;
      return true;
    case SDL_SCANCODE_RIGHT:
      key = Key::RightArrow;
      return true;
    case SDL_SCANCODE_UP:
      key = Key::UpArrow;
      return true;
    case SDL_SCANCODE_DOWN:
      key = Key::DownArrow;
      return true;
    case SDL_SCANCODE_LCTRL:
      key = Key::LeftControl;
      return true;
    case SDL_SCANCODE_RCTRL:
      key = Key::RightControl;
      return true;
    default:
      return false;
  }
}

}  // namespace

Window::Window() = default;

Window::~Window() {
  Close();
}

// Whatever was open is closed first, and each failure after SDL has started goes through Close, so
// a failed Open leaves no window or context behind and can be tried again.
bool Window::Open(const WindowOptions& options, std::string& error) {
  Close();
  // Touches arrive as finger events only; a mouse is never faked from them, nor they from it.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Tools on a machine without a display go straight to drawing off screen, without probing
  // for a display server first.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool displayNamed = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
  // SDL chooses its video driver during initialisation, so this hint has to be set before
  // SDL_InitSubSystem. A driver named in the environment is left to win.
  if (options.offscreenOk && !displayNamed && !(asked && *asked))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // On failure sdlStarted_ stays false, so a later Close does not give back a subsystem start that
  // never succeeded.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  // With no display SDL falls back to drawing off screen, which shows a player nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool noScreen =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (noScreen && !options.offscreenOk && !(asked && *asked)) {
    error = "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
    Close();
    return false;
  }
  // SDL reads these attributes while creating the window and context; set any later, they would
  // not affect this window.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::max(1, options.width), std::max(1, options.height), flags);
  if (!window) {
    // The message is copied before Close, whose own SDL calls could replace it.
    error = SDL_GetError();
    Close();
    return false;
  }
  // Stored before the context is made, so that Close can destroy the window if the next step
  // fails.
  window_ = window;
  SDL_SetWindowMinimumSize(window, 180, 320);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    Close();
    return false;
  }
  context_ = context;
  SDL_GL_MakeCurrent(window, context);
  // vsync_ is true only if it was asked for and the driver accepted it. If refused, pace_ below
  // turns on and RunLoop sleeps instead.
  vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  pace_ = !vsync_;
  fastSwaps_ = 0;

  renderer_ = std::make_unique<gl::Renderer>();
  if (!renderer_->Init(error)) {
    error = "the renderer could not start: " + error;
    Close();
    return false;
  }
  // Fills view_ before the first PumpEvents, which uses it to convert pointer and finger
  // positions.
  UpdateView();
  return true;
}

// Takes things down in the reverse order of Open. Each handle is tested and then cleared, so
// repeated calls and a half-finished Open are both handled.
void Window::Close() {
  renderer_.reset();  // its GL objects go while the context is still current
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(AsWindow(window_));
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
  fingers_.clear();
}

// Window points and drawable pixels differ on high-density displays, so both are measured and
// handed to WindowView together.
void Window::UpdateView() {
  if (!window_) return;
  glm::ivec2 points(0);
  glm::ivec2 pixels(0);
  SDL_GetWindowSize(AsWindow(window_), &points.x, &points.y);
  SDL_GL_GetDrawableSize(AsWindow(window_), &pixels.x, &pixels.y);
  // A minimised window has no area: keep drawing at the last size.
  if (points.x <= 0 || points.y <= 0 || pixels.x <= 0 || pixels.y <= 0) return;
  view_ = WindowView::For(points, pixels);
}

// Looks the finger up among those now down. An unknown one gets a fresh id when create is true,
// otherwise -1.
int Window::TouchIdFor(std::int64_t finger, bool create) {
  for (const auto& [sdlId, id] : fingers_)
    if (sdlId == finger) return id;
  if (!create) return -1;
  const int id = nextTouchId_++;
  // Ids run from 1 to 1048576 and then start again at 1, so they stay positive and never meet the
  // -1 that means not found.
  if (nextTouchId_ > 1 << 20) nextTouchId_ = 1;
  fingers_.emplace_back(finger, id);
  return id;
}

bool Window::PumpEvents(World& world) {
  if (!window_) return false;
  Input& input = world.Get<Input>();
  bool open = true;
  bool leaving = false;  // reported once, after the pending events are in
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        open = false;
        leaving = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        leaving = true;
        break;
      case SDL_DROPFILE:
        if (event.drop.file) {
          // SDL leaves the dropped string to the receiver to free, so the path is copied first and
          // the callback gets the copy.
          const std::string path = event.drop.file;
          SDL_free(event.drop.file);
          if (onFileDropped) onFileDropped(path);
        }
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            // The loop keeps draining the queue after a close, so input that arrived with it is
            // still delivered before false is returned.
            open = false;
            leaving = true;
            break;
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            leaving = true;
            break;
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateView();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key and button releases may go to another window once focus is gone, so held input
            // is let go now. With fingers_ emptied, a late finger-up finds no id and is ignored.
            input.ReleaseAll();
            fingers_.clear();
            leaving = true;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        input.SetMousePosition(view_.WindowPointToRender(
            glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y))));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
          break;
        input.SetPointer(view_.WindowPointToRender(glm::vec2(static_cast<float>(event.button.x),
                                                             static_cast<float>(event.button.y))),
                         event.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_MOUSEWHEEL: {
        float notches = event.wheel.preciseY;
        // A flipped wheel reports its sign reversed, so it is turned back. Three notches then add
        // 0.3.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        input.AddWheel(0.1f * notches);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION: {
        // Motion may create an id too, so a finger still down after a focus loss is picked up
        // again as a new touch.
        const int id = TouchIdFor(event.tfinger.fingerId, true);
        input.SetTouch(id, view_.NormalizedToRender(glm::vec2(event.tfinger.x, event.tfinger.y)));
        break;
      }
      case SDL_FINGERUP: {
        const int id = TouchIdFor(event.tfinger.fingerId, false);
        if (id < 0) break;
        // The last position is set before the release, so the touch ends where the finger was
        // lifted.
        input.SetTouch(id, view_.NormalizedToRender(glm::vec2(event.tfinger.x, event.tfinger.y)));
        input.ReleaseTouch(id);
        // Dropping the pair means that a finger id SDL uses again starts a new touch.
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                      [&](const auto& f) { return f.second == id; }),
                       fingers_.end());
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        Key key;
        // Auto-repeat is skipped, so holding a key counts as one press. KeyFor is tested last, and
        // key is read only when it succeeded.
        if (event.key.repeat == 0 && KeyFor(event.key.keysym.scancode, key))
          input.SetKey(key, event.type == SDL_KEYDOWN);
        break;
      }
      default:
        break;
    }
  }
  // Runs before the result is returned, so the host can save even when this pump ends the loop.
  // Minimising and losing focus in one pump still make one call.
  if (leaving && onLeave) onLeave();
  return open;
}

void Window::PrepareFrame(World& world) {
  // The size is measured again each frame, so logic and Present work from the same current view_.
  UpdateView();
  ApplyRenderSize(world, view_.renderSize);
}

void Window::Present(World& world) {
  if (!window_) return;
  renderer_->Render(world, view_.renderSize, view_.drawablePixels);
  SDL_GL_SwapWindow(AsWindow(window_));
}

void Window::RunLoop(World& world, const std::function<bool()>& afterFrame) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  // The first frame has nothing measured yet and is given a sixtieth of a second.
  float delta = 1.0f / 60.0f;
  for (;;) {
    const auto start = Clock::now();
    if (!PumpEvents(world)) break;
    PrepareFrame(world);
    world.RunFrame(delta);
    Present(world);
    // Stopping here skips the pacing sleep and leaves lastFrameSeconds_ at the frame before.
    if (afterFrame && !afterFrame()) break;

    // A target of zero or less counts as 1, which keeps the division below valid.
    const int fps = std::max(1, world.time().targetFrameRate);
    const auto budget = std::chrono::duration<double>(1.0 / fps);
    const auto worked = Clock::now() - start;
    lastFrameSeconds_ = std::chrono::duration<double>(worked).count();
    // A swap that waits for the display keeps the pace by itself; one that returns at once
    // (no vsync, a virtual display, a faster screen) is paced by sleeping out the budget.
    if (vsync_) {
      // At a target of 60 the budget is 16.7 ms and a fast frame is one under 13.3 ms. A 144 Hz
      // screen swaps in about 7 ms, so 30 such frames in a row turn sleeping on; one slower frame
      // restarts the count. Once on, pace_ stays on until the next Open.
      fastSwaps_ = worked < budget * 0.8 ? fastSwaps_ + 1 : 0;
      if (fastSwaps_ >= 30) pace_ = true;
    }
    if (pace_ && worked < budget)
      std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(budget - worked));
    const auto now = Clock::now();
    // Read after the sleep, so delta spans the whole turn of the loop, waiting included. The cap
    // keeps a long stall from reaching the logic as one huge step.
    delta =
        std::min(std::chrono::duration<float>(now - last).count(), world.time().maximumDeltaTime);
    last = now;
  }
}

}  // namespace platform::sdl
