// Shader compilation and linking, with the driver's log on failure.
#include "platform/gl/shader.h"

#include <vector>

#include "platform/core/log.h"

namespace platform::gl {
namespace {

// Compiles vertex and fragment GLSL and links them into a GL program, giving back the driver's log
// on failure. Build runs both stages through this function, then links; a failed step deletes the
// GL objects made on the way and leaves program_ at 0. Prepare just stores the source pointers,
// and BuildPrepared hands them to Build later, with tried_ marking that an attempt was made.
GLuint CompileShaderStage(GLenum stage, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* parts[2] = {kGlslHeader, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer is zero-filled and holds at least one character, so an empty log still reads as a
    // terminated string.
    std::vector<char> log(size_t(length > 1 ? length : 1));
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    error =
        std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::Build(const std::string& name, const char* vertex, const char* fragment,
                          std::string& error) {
  // Set before compiling, so a failed build is not tried again at each Use.
  tried_ = true;
  const GLuint vs = CompileShaderStage(GL_VERTEX_SHADER, vertex, error);
  if (!vs) {
    error = name + " " + error;
    return false;
  }
  const GLuint fs = CompileShaderStage(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    error = name + " " + error;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Attached shaders are just flagged here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(size_t(length > 1 ? length : 1));
    glGetProgramInfoLog(program_, GLsizei(log.size()), nullptr, log.data());
    error = name + " link: " + log.data();
    glDeleteProgram(program_);
    // Back to 0, so the destructor does not delete it twice and BuildPrepared keeps answering
    // false.
    program_ = 0;
    return false;
  }
  return true;
}

void ShaderProgram::Prepare(const char* name, const char* vertex, const char* fragment) {
  name_ = name;
  vertex_ = vertex;
  fragment_ = fragment;
}

bool ShaderProgram::BuildPrepared() {
  if (tried_) return program_ != 0;
  std::string error;
  if (vertex_ && fragment_ && Build(name_, vertex_, fragment_, error)) return true;
  LogError("Renderer: the " + std::string(name_) + " shader could not be built, what it draws is " +
           "left out: " + (vertex_ ? error : std::string("no sources")));
  return false;
}

GLint ShaderProgram::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  const GLint location = glGetUniformLocation(program_, name);
  // A location of -1 (a name the program does not use) is kept too, and glUniform calls ignore it.
  // Look names up after the build.
  uniforms_.emplace(name, location);
  return location;
}

}  // namespace platform::gl
