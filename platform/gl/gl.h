// The one place the OpenGL headers come in: desktop OpenGL 3.3 core through Mesa's prototypes;
// a web build swaps in <GLES3/gl3.h>, and the shaders' first line (see kGlslHeader).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace platform::gl {

/// Put before every shader's source: the version line and default precisions.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
#else
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

}  // namespace platform::gl
