// The render target's sample count from the renderer text, the platform and the setting.
#include "platform/gl/multisampling.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gl/gl.h"

namespace platform::gl {
namespace {

constexpr int kDesktopSamples = 4;
constexpr int kWebSamples = 2;

// The setting's value, or -1 when it is unset or not one of the counts GL knows.
int ForcedSamples(const char* text) {
  if (!text) return -1;
  for (int count : {0, 1, 2, 4, 8, 16})
    if (std::strcmp(text, std::to_string(count).c_str()) == 0) return count;
  return -1;
}

}  // namespace

bool IsSoftwareRenderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* name : {"llvmpipe", "softpipe", "swiftshader"})
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

int ChooseSamples(const SampleFacts& facts) {
  int wanted = ForcedSamples(facts.forced);
  if (wanted < 0) {
    if (IsSoftwareRenderer(facts.renderer)) {
      wanted = 0;
    } else {
      wanted = facts.web ? kWebSamples : kDesktopSamples;
    }
  }
  int samples = 1;
  while (samples * 2 <= std::min(wanted, facts.maxSamples)) samples *= 2;
  return samples > 1 ? samples : 0;
}

int ChooseSamplesForContext() {
  SampleFacts facts;
  const GLubyte* renderer = glGetString(GL_RENDERER);
  facts.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
#ifdef __EMSCRIPTEN__
  facts.web = true;
#endif
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  facts.maxSamples = int(maxSamples);
  facts.forced = std::getenv("TESSERA_MSAA");
  return ChooseSamples(facts);
}

}  // namespace platform::gl
