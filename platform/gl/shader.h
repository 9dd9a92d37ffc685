// A linked GLSL program with its uniforms looked up by name once, built at once or kept to be
// built later (after the first frame is shown, or at its first use).
#pragma once

#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "platform/gl/gl.h"

namespace platform::gl {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  /// Compiles both stages (kGlslHeader is put in front of each) and links them with the
  /// attribute locations given in the sources. False with the compiler's log in `error`.
  bool Build(const std::string& name, const char* vertex, const char* fragment, std::string& error);
  /// Keeps the sources (static strings) for a build later, by BuildPrepared or the first Use.
  void Prepare(const char* name, const char* vertex, const char* fragment);
  /// Builds what Prepare kept, once: true when the program is linked. A failure is logged once,
  /// with the compiler's log; the draws that use the program then draw nothing.
  bool BuildPrepared();
  /// Whether Build or BuildPrepared has been tried (successfully or not).
  bool tried() const { return tried_; }
  /// Makes the program current, building it first when it was only prepared: a draw never
  /// uses a program before it is built.
  void Use() {
    if (!tried_) BuildPrepared();
    glUseProgram(program_);
  }
  GLint Uniform(const char* name);

  void Set(const char* name, int value) { glUniform1i(Uniform(name), value); }
  void Set(const char* name, float value) { glUniform1f(Uniform(name), value); }
  void Set(const char* name, const glm::vec2& v) { glUniform2f(Uniform(name), v.x, v.y); }
  void Set(const char* name, const glm::vec3& v) { glUniform3f(Uniform(name), v.x, v.y, v.z); }
  void Set(const char* name, const glm::vec4& v) { glUniform4f(Uniform(name), v.x, v.y, v.z, v.w); }
  void Set(const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(Uniform(name), 1, GL_FALSE, &m[0][0]);
  }

 private:
  GLuint program_ = 0;
  bool tried_ = false;
  const char* name_ = "";
  const char* vertex_ = nullptr;
  const char* fragment_ = nullptr;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace platform::gl
