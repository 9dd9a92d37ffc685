// The render target's sample count: chosen from the renderer text, the platform, what the
// context can make and the TESSERA_MSAA setting (the renderer's use of it: renderer_test).
#include "platform/gl/multisampling.h"

#include <gtest/gtest.h>

namespace {

using platform::gl::ChooseSamples;
using platform::gl::SampleFacts;

// Feeds plain facts to ChooseSamples and renderer names to IsSoftwareRenderer, so no GL context is
// needed. In the table a usable setting goes before the platform's own choice, even in software,
// and the context's maximum limits the result. A count of 0 stands for no multisampling.
TEST(Multisampling, ThePlatformAndTheSettingChooseTheSamples) {
  struct Case {
    const char* what;
    // Filled in order: renderer text, whether it runs in a browser, the most samples the context
    // makes, and the setting, null when unset.
    SampleFacts facts;
    int samples;
  };
  const char* llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const char* intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
  const Case cases[] = {
      {"desktop hardware", {intel, false, 8, nullptr}, 4},
      {"desktop hardware that makes only 2", {intel, false, 2, nullptr}, 2},
      {"a context without multisampling", {intel, false, 0, nullptr}, 0},
      {"llvmpipe", {llvmpipe, false, 8, nullptr}, 0},
      {"softpipe", {"softpipe", false, 4, nullptr}, 0},
      {"SwiftShader in a browser",
       {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true, 4,
        nullptr},
       0},
      {"a phone's browser", {"WebKit WebGL", true, 4, nullptr}, 2},
      {"forced off on hardware", {intel, false, 8, "0"}, 0},
      {"forced to one sample: none", {intel, false, 8, "1"}, 0},
      {"forced on in software", {llvmpipe, false, 8, "4"}, 4},
      {"forced past what the context makes", {intel, false, 4, "16"}, 4},
      {"an empty setting is no setting", {llvmpipe, false, 8, ""}, 0},
      {"a setting that is no count is ignored", {intel, false, 8, "3"}, 4},
      {"nor is text", {intel, false, 8, "4x"}, 4},
      {"an odd maximum rounds down to a power of two", {intel, false, 6, "8"}, 4},
  };
  // The row's text names the failing case, and the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(ChooseSamples(c.facts), c.samples) << c.what;
}

TEST(Multisampling, SoftwareRasterizersAreKnownInAnyCase) {
  // Upper case here and a longer name next: neither the case nor the words around the name may
  // matter.
  EXPECT_TRUE(platform::gl::IsSoftwareRenderer("LLVMPIPE"));
  EXPECT_TRUE(platform::gl::IsSoftwareRenderer("Google SwiftShader"));
  EXPECT_FALSE(platform::gl::IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23)"));
  EXPECT_FALSE(platform::gl::IsSoftwareRenderer(""));
}

}  // namespace
