// Opens a hidden window drawn off screen in software GL, for the window backends' tests; a test
// skips when no GL context can be had there.
#pragma once

#include <stdlib.h>

#include <string>

#include "platform/sdl/window.h"

inline bool OpenHiddenWindow(platform::sdl::Window& window, std::string& error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  platform::sdl::WindowOptions options;
  options.hidden = true;
  options.vsync = false;
  options.offscreenOk = true;
  return window.Open(options, error);
}
