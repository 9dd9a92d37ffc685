// The page host: WebGL 2 context on the canvas, html5.h events to Input, render size, frames on
// the browser's animation frames.
#include "platform/web/page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/gl/renderer.h"
#include "platform/input/input.h"
#include "platform/input/render_size.h"

extern "C" {
// platform/web/page.js
void tessera_page_set_title(const char* title);
void tessera_page_first_frame();
void tessera_page_unlock_audio();
void tessera_page_failed(const char* text);
void tessera_page_canvas_corner(double* leftTop);
}

namespace platform::web {

namespace {

constexpr const char* kCanvas = "#canvas";

// The keys the game reads, by physical position (KeyboardEvent.code).
bool KeyForCode(const char* code, Key& key) {
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
    key = static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
    return true;
  }
  static const struct {
    const char* code;
    Key key;
  } kNamed[] = {
      {"Space", Key::Space},
      {"Enter", Key::Return},
      {"NumpadEnter", Key::Return},
      {"Escape", Key::Escape},
      {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},
      {"ArrowLeft", Key::LeftArrow},
      {"ArrowRight", Key::RightArrow},
      {"ArrowUp", Key::UpArrow},
      {"ArrowDown", Key::DownArrow},
      {"ControlLeft", Key::LeftControl},
      {"ControlRight", Key::RightControl},
  };
  for (const auto& named : kNamed) {
    if (std::strcmp(code, named.code) == 0) {
      key = named.key;
      return true;
    }
  }
  return false;
}

}  // namespace

// The browser's callbacks, each with the page as its user data. They run between frames.
struct Page::Events {
  static Input* InputOf(Page* page) { return page->world_ ? &page->world_->Get<Input>() : nullptr; }

  static glm::vec2 ToRender(const Page* page, long x, long y) {
    return page->view_.WindowPointToRender(glm::vec2(static_cast<float>(x), static_cast<float>(y)));
  }

  static EM_BOOL Touch(int type, const EmscriptenTouchEvent* event, void* data) {
    auto* page = static_cast<Page*>(data);
    Input* input = InputOf(page);
    if (!input) return EM_TRUE;
    const bool ending = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    for (int i = 0; i < event->numTouches; ++i) {
      const EmscriptenTouchPoint& point = event->touches[i];
      if (!point.isChanged) continue;
      int id = -1;
      for (const auto& [browserId, touchId] : page->touches_)
        if (browserId == point.identifier) id = touchId;
      if (id < 0) {
        if (ending) continue;
        id = page->nextTouchId_++;
        if (page->nextTouchId_ > 1 << 20) page->nextTouchId_ = 1;
        page->touches_.emplace_back(point.identifier, id);
      }
      input->SetTouch(id, ToRender(page, point.targetX, point.targetY));
      if (ending) {
        input->ReleaseTouch(id);
        auto& touches = page->touches_;
        touches.erase(std::remove_if(touches.begin(), touches.end(),
                                     [&](const auto& t) { return t.second == id; }),
                      touches.end());
      }
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events under the game
  }

  // Mouse positions from the viewport's corner, so a drag that leaves the canvas goes on.
  static glm::vec2 MouseToRender(const Page* page, const EmscriptenMouseEvent* event) {
    const glm::vec2 client(static_cast<float>(event->clientX), static_cast<float>(event->clientY));
    return page->view_.WindowPointToRender(client - page->canvasOffset_);
  }

  // A press on the canvas; moves and releases anywhere on the page.
  static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* event, void* data) {
    auto* page = static_cast<Page*>(data);
    Input* input = InputOf(page);
    if (!input) return EM_FALSE;
    const glm::vec2 at = MouseToRender(page, event);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      input->SetMousePosition(at);
      return EM_FALSE;
    }
    if (event->button != 0) return EM_FALSE;
    input->SetPointer(at, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;  // no text selection or focus change
  }

  static EM_BOOL Wheel(int, const EmscriptenWheelEvent* event, void* data) {
    Input* input = InputOf(static_cast<Page*>(data));
    if (!input) return EM_TRUE;
    // A notch of a mouse wheel is about 100 CSS pixels (or 3 lines); up is a negative delta.
    double notches = -event->deltaY / 100.0;
    if (event->deltaMode == DOM_DELTA_LINE) notches = -event->deltaY / 3.0;
    if (event->deltaMode == DOM_DELTA_PAGE) notches = -event->deltaY;
    input->AddWheel(0.1f * static_cast<float>(notches));
    return EM_TRUE;
  }

  static EM_BOOL KeyEvent(int type, const EmscriptenKeyboardEvent* event, void* data) {
    Input* input = InputOf(static_cast<Page*>(data));
    Key key;
    if (!input || !KeyForCode(event->code, key)) return EM_FALSE;  // the browser keeps the rest
    if (!event->repeat) input->SetKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
  }

  static EM_BOOL Blur(int, const EmscriptenFocusEvent*, void* data) {
    auto* page = static_cast<Page*>(data);
    if (Input* input = InputOf(page)) input->ReleaseAll();
    page->touches_.clear();
    return EM_FALSE;
  }

  static EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
    auto* page = static_cast<Page*>(data);
    if (event->hidden) {
      if (Input* input = InputOf(page)) input->ReleaseAll();
      page->touches_.clear();
      page->Leave();
    } else {
      page->lastFrameMs_ = 0.0;  // the time away is no frame's time
    }
    return EM_FALSE;
  }

  static const char* Unload(int, const void*, void* data) {
    static_cast<Page*>(data)->Leave();
    return nullptr;  // never asks the player to stay
  }

  static EM_BOOL Resize(int, const EmscriptenUiEvent*, void* data) {
    static_cast<Page*>(data)->UpdateView();
    return EM_FALSE;
  }

  // A phone may take the GPU away from a page in the background. Frames stop drawing until it
  // comes back; then a new renderer uploads everything again.
  static EM_BOOL ContextLost(int, const void*, void* data) {
    static_cast<Page*>(data)->contextLost_ = true;
    LogInfo("The page lost its WebGL context; drawing waits for it to come back");
    return EM_TRUE;  // asks the browser to restore it
  }

  static EM_BOOL ContextRestored(int, const void*, void* data) {
    auto* page = static_cast<Page*>(data);
    page->contextLost_ = false;
    page->renderer_.reset();
    auto renderer = std::make_unique<gl::Renderer>();
    std::string error;
    if (renderer->Init(error)) {
      page->renderer_ = std::move(renderer);
      LogInfo("The page's WebGL context came back");
    } else {
      LogError("The renderer could not start again: " + error);
    }
    return EM_TRUE;
  }

  static void Frame(void* data) { static_cast<Page*>(data)->Frame(); }
};

Page::Page() = default;

Page::~Page() {
  // The browser would otherwise go on calling into a page that is gone.
  emscripten_html5_remove_all_event_listeners();
  if (world_) emscripten_cancel_main_loop();
  renderer_.reset();  // its GL objects go while the context is still current
  if (context_ != 0) emscripten_webgl_destroy_context(context_);
}

bool Page::Open(const PageOptions& options, std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;
  attributes.antialias = EM_FALSE;  // the renderer resolves its own multisampled target
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) {
    error = "this browser gives no WebGL 2 context (" + std::to_string(context) + ")";
    return false;
  }
  context_ = context;
  emscripten_webgl_make_context_current(context);
  tessera_page_set_title(options.title.c_str());
  tessera_page_unlock_audio();

  renderer_ = std::make_unique<gl::Renderer>();
  if (!renderer_->Init(error)) {
    error = "the renderer could not start: " + error;
    renderer_.reset();
    return false;
  }
  UpdateView();

  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &Events::Touch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &Events::Touch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &Events::Touch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &Events::Touch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &Events::Mouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                    &Events::Mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, &Events::Mouse);
  emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, &Events::Wheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Events::KeyEvent);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Events::KeyEvent);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &Events::Blur);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, &Events::Visibility);
  emscripten_set_beforeunload_callback(this, &Events::Unload);
  emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, &Events::ContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, &Events::ContextRestored);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &Events::Resize);
  return true;
}

void Page::UpdateView() {
  // The canvas fills the space the page gives it (the safe area of the screen); its drawing
  // buffer follows at the screen's pixel density.
  double cssWidth = 0.0;
  double cssHeight = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  if (cssWidth < 1.0 || cssHeight < 1.0) return;  // not laid out (hidden): keep the last size
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 3.0);
  const glm::ivec2 points(static_cast<int>(cssWidth + 0.5), static_cast<int>(cssHeight + 0.5));
  const glm::ivec2 pixels(static_cast<int>(cssWidth * ratio + 0.5),
                          static_cast<int>(cssHeight * ratio + 0.5));
  int width = 0;
  int height = 0;
  emscripten_get_canvas_element_size(kCanvas, &width, &height);
  if (width != pixels.x || height != pixels.y)
    emscripten_set_canvas_element_size(kCanvas, pixels.x, pixels.y);
  view_ = WindowView::For(points, pixels);
  double corner[2] = {0.0, 0.0};
  tessera_page_canvas_corner(corner);
  canvasOffset_ = glm::vec2(static_cast<float>(corner[0]), static_cast<float>(corner[1]));
}

void Page::ShowFailure(const std::string& text) {
  tessera_page_failed(text.c_str());
}

glm::vec2 Page::RenderToPagePoint(glm::vec2 render) const {
  const glm::vec2 drawable =
      view_.ImageOrigin() + render * view_.ImageSize() / glm::vec2(view_.renderSize);
  const glm::vec2 scale = glm::vec2(view_.windowPoints) / glm::vec2(view_.drawablePixels);
  const glm::vec2 point(drawable.x * scale.x,
                        (static_cast<float>(view_.drawablePixels.y) - drawable.y) * scale.y);
  return canvasOffset_ + point;
}

void Page::PrepareFrame(World& world) {
  // The view follows the page's resize events (rotation, zoom, safe areas): asking the page for
  // its layout every frame would make the browser lay it out every frame.
  ApplyRenderSize(world, view_.renderSize);
}

void Page::Present(World& world) {
  if (!renderer_ || contextLost_) return;
  renderer_->Render(world, view_.renderSize, view_.drawablePixels);
  if (++framesPresented_ == 1) tessera_page_first_frame();
}

void Page::Leave() {
  LogInfo("The page is hidden or closing: what was played is kept");
  if (onLeave) onLeave();
}

void Page::RunLoop(World& world, std::function<bool()> afterFrame) {
  world_ = &world;
  afterFrame_ = std::move(afterFrame);
  lastFrameMs_ = 0.0;
  // 0 frames per second: the browser's animation frames. The page goes on after main returns.
  emscripten_set_main_loop_arg(&Events::Frame, this, 0, EM_FALSE);
}

void Page::Frame() {
  if (!world_) return;
  const double now = emscripten_get_now();
  float delta = 1.0f / 60.0f;
  if (lastFrameMs_ > 0.0)
    delta = std::min(static_cast<float>((now - lastFrameMs_) / 1000.0),
                     world_->time().maximumDeltaTime);
  lastFrameMs_ = now;
  PrepareFrame(*world_);
  world_->RunFrame(delta);
  Present(*world_);
  if (afterFrame_ && !afterFrame_()) {
    emscripten_cancel_main_loop();
    world_ = nullptr;
  }
}

}  // namespace platform::web
