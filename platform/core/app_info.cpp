// Version and platform, fixed at build time.
#include "platform/core/app_info.h"

#ifndef TESSERA_VERSION
#define TESSERA_VERSION "0.0.0"
#endif

namespace platform::app {

std::string Version() {
  return TESSERA_VERSION;
}

std::string Platform() {
#ifdef __EMSCRIPTEN__
  return "Web";
#else
  return "Linux";
#endif
}

bool IsEditor() {
  return false;
}

void CollectGarbage() {}

}  // namespace platform::app
