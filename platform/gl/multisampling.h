// How many samples a pixel of the renderer's target takes on this GPU: a pure choice from what
// the context says of itself, so it can be tested without one.
#pragma once

#include <string_view>

namespace platform::gl {

/// What the choice reads: the context's GL_RENDERER text, whether it is WebGL in a browser,
/// its GL_MAX_SAMPLES, and the TESSERA_MSAA setting (null or empty when unset).
struct SampleFacts {
  std::string_view renderer;
  bool web = false;
  int maxSamples = 0;
  const char* forced = nullptr;
};

/// True for the software rasterizers (Mesa's llvmpipe and softpipe, SwiftShader), where every
/// extra sample is paid for on the CPU.
bool IsSoftwareRenderer(std::string_view renderer);

/// Samples per pixel for the render target, 0 for a target without multisampling:
///  - a valid TESSERA_MSAA (0, 1, 2, 4, 8 or 16) wins, 1 meaning none;
///  - software rasterizers get none (its resolve alone costs several full-screen quads);
///  - WebGL gets 2 (phones: their renderer text is masked, so weak ones cannot be told apart);
///  - desktop GL on hardware gets 4.
/// Always a power of two the context can make (at most maxSamples), or 0.
int ChooseSamples(const SampleFacts& facts);

/// The choice for the current context (one must be current): its renderer text and maximum,
/// this build's platform and the TESSERA_MSAA environment variable.
int ChooseSamplesForContext();

}  // namespace platform::gl
