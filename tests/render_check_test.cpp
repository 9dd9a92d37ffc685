// The render check's parts: the screenshot variety test (blank, flat, one colour over nearly
// all, a real frame) and tessera-sim's command line (rendering options, frame lists, errors).
#include <gtest/gtest.h>

#include "app/screenshot_check.h"
#include "app/sim_options.h"
#include "platform/image/image.h"

namespace app {
namespace {

using platform::Image;
using platform::Rgba8;

// A frame-like image: a gradient background with a block of another colour.
Image Scene(int width, int height) {
  // Both divisions are integer and x and y stay below the size, so a channel never reaches 255 and
  // fits a byte: at width 100, x = 99 gives 99 * 255 / 100 = 252.
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetPixel(x, y,
                     Rgba8{static_cast<std::uint8_t>(x * 255 / width),
                           static_cast<std::uint8_t>(y * 255 / height), 90, 255});
  return image;
}

TEST(ScreenshotCheckTest, TellsFramesFromBlankAndFlatImages) {
  // The diagonal is 100 of 10,000 pixels, each one step off in every colour channel. The image
  // must still count as flat, so a count of distinct colours alone would not be enough.
  Image noisy(100, 100, Rgba8{40, 40, 40, 255});
  for (int i = 0; i < 100; ++i) noisy.SetPixel(i, i, Rgba8{41, 41, 41, 255});  // 1-bit noise
  // Rows 0 and 1 are 200 of 10,000 pixels. x / 5 * 12 gives the red values 0, 12, up to 228, each
  // five pixels wide, so there is plenty of variety in too small an area.
  Image almostFlat(100, 100, Rgba8{200, 220, 240, 255});
  for (int y = 0; y < 2; ++y)  // 2% of rows in 20 colours: still too flat
    for (int x = 0; x < 100; ++x)
      almostFlat.SetPixel(x, y, Rgba8{static_cast<std::uint8_t>(x / 5 * 12), 0, 0, 255});
  // Only rows 90 to 99 keep the gradient. With the case above, this brackets the limit: 90% of one
  // colour passes and 98% does not, so a changed threshold has to stay between the two.
  Image mostlySky = Scene(100, 100);
  for (int y = 0; y < 90; ++y)  // 90% one colour, the rest a frame's variety: passes
    for (int x = 0; x < 100; ++x) mostlySky.SetPixel(x, y, Rgba8{200, 220, 240, 255});

  struct Case {
    const char* what;
    Image image;
    bool passes;
  } cases[] = {
      {"empty", Image(), false},
      {"transparent black", Image(64, 64), false},
      {"one colour", Image(64, 64, Rgba8{255, 0, 0, 255}), false},
      {"one colour with one-bit noise", noisy, false},
      {"98% one colour", almostFlat, false},
      {"90% one colour", mostlySky, true},
      {"a gradient scene", Scene(120, 200), true},
  };
  // The reason is declared inside the loop, so text left by one refused image cannot satisfy the
  // check for the next.
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ScreenshotCheck::Of(c.image).Passes(why), c.passes) << c.what << ": " << why;
    // A refusal must explain itself. For a passing image the text is not checked.
    if (!c.passes) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
}

// Puts the program name in front, since a real argv holds it at index 0, and hands the rest to
// SimOptions. The list is taken by value, so the insertion leaves the caller's table untouched,
// and it outlives the call that reads its pointers.
bool Parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
  args.insert(args.begin(), "tessera-sim");
  return options.Parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(SimOptionsTest, RenderingOptions) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--picture", "heart", "--render", "--frames", "600", "--screenshot-dir", "d",
                     "--screenshot-at", "600,60,300,60", "--draw-every", "5"},
                    options, error))
      << error;
  EXPECT_TRUE(options.render);
  EXPECT_EQ(options.picture, "heart");
  EXPECT_EQ(options.frames, 600);
  EXPECT_EQ(options.drawEvery, 5);
  EXPECT_EQ(options.screenshotDir, "d");
  // The frames were given as 600,60,300,60 and come back sorted with the repeat dropped. Frame 600
  // equals --frames and is accepted, so the last frame counts as inside the run.
  EXPECT_EQ(options.screenshotAt, (std::vector<long long>{60, 300, 600}));

  // With a screenshot folder but no --screenshot-at, the list is filled with the last frame alone,
  // here 90.
  SimOptions lastFrame;
  ASSERT_TRUE(Parse({"--render", "--frames", "90", "--screenshot-dir", "d"}, lastFrame, error));
  EXPECT_EQ(lastFrame.screenshotAt, std::vector<long long>{90});

  // Options that are not given keep their defaults: no rendering, one picture, not all of them.
  SimOptions plain;
  ASSERT_TRUE(Parse({"--seed", "7", "--max-seconds", "20", "--verbose"}, plain, error));
  EXPECT_FALSE(plain.render);
  EXPECT_EQ(plain.seed, 7u);
  EXPECT_DOUBLE_EQ(plain.maxSeconds, 20.0);
  EXPECT_EQ(plain.pictures, 1);
  EXPECT_FALSE(plain.all);

  SimOptions several;
  ASSERT_TRUE(Parse({"--pictures", "4"}, several, error)) << error;
  EXPECT_EQ(several.pictures, 4);
  // --campaign writes the same count as --pictures and, as this line shows, may be combined with
  // --render.
  SimOptions campaign;
  ASSERT_TRUE(Parse({"--render", "--campaign", "3", "--frames", "90"}, campaign, error)) << error;
  EXPECT_EQ(campaign.pictures, 3);
  SimOptions all;
  ASSERT_TRUE(Parse({"--all", "--data-dir", "d"}, all, error)) << error;
  EXPECT_TRUE(all.all);
}

TEST(SimOptionsTest, RenderSizes) {
  struct Case {
    const char* text;
    int width;
    int height;
  };
  // 64x8192 sits on two limits at once: the refused list below has 63 as a width and 8193 as a
  // height, one step beyond each.
  for (const Case& c : {Case{"540x960", 540, 960}, Case{"1080x1920", 1080, 1920},
                        Case{"960x540", 960, 540}, Case{"64x8192", 64, 8192}}) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--render", "--size", c.text}, options, error)) << c.text << ": " << error;
    EXPECT_EQ(options.width, c.width) << c.text;
    EXPECT_EQ(options.height, c.height) << c.text;
  }
  // Zero by zero stands for no size given, which is distinct from every size the parser accepts.
  SimOptions unset;
  std::string error;
  ASSERT_TRUE(Parse({"--render"}, unset, error)) << error;
  EXPECT_EQ(unset.width, 0);
  EXPECT_EQ(unset.height, 0);

  // A refused size leaves the outputs as they were.
  int width = 7;
  // 7 and 9 are too small to be accepted as sizes, so if either changes, a refused text has
  // written to the outputs.
  int height = 9;
  // Each text breaks one rule: a missing part, a third part, a wrong separator, a sign, a space,
  // or a value out of range. The twenty nines do not fit in 64 bits, so overflow must be refused
  // and not wrapped into a plausible width.
  for (const char* text :
       {"", "540", "540x", "x960", "540x960x2", "540*960", "-540x960", "540x+960", "540 x960",
        "63x960", "540x8193", "0x0", "99999999999999999999x960"}) {
    EXPECT_FALSE(SimOptions::ParseSize(text, width, height)) << "'" << text << "'";
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
  }
}

TEST(SimOptionsTest, BadCommandLinesAreRefusedWithAReason) {
  const std::vector<std::vector<const char*>> bad = {
      {"--frames", "10"},  // rendering option without --render
      {"--screenshot-dir", "d"},
      {"--render", "--frames", "0"},
      {"--render", "--frames", "-5"},
      {"--render", "--frames", "12x"},
      {"--render", "--frames"},                                      // missing value
      {"--render", "--frames", "100", "--screenshot-at", "50,200"},  // after the last frame
      {"--render", "--screenshot-at", "0"},
      {"--render", "--screenshot-at", "5,,6"},
      {"--render", "--screenshot-at", ""},
      {"--render", "--draw-every", "0"},
      {"--seed", "abc"},
      {"--max-seconds", "-1"},
      {"--picture"},
      {"--pictures", "0"},
      {"--pictures"},
      {"--campaign", "0"},
      {"--render", "--all"},
      {"--size", "540x960"},  // a window size without --render
      {"--render", "--size"},
      {"--render", "--size", "540by960"},
      {"--render", "--size", "10x10"},
      {"--setting"},
      {"--setting", "colorSymbols"},
      {"--setting", "colorSymbols=yes"},
      {"--setting", "colourSymbols=1"},  // not a field of the record
      {"--setting", "=1"},
      {"--bogus"},
  };
  // Options and error start fresh for each line, so neither a value nor a reason can carry over
  // from the line before.
  for (const auto& args : bad) {
    SimOptions options;
    std::string error;
    // The second argument is printed only if there is one, because entries such as --picture stand
    // alone.
    EXPECT_FALSE(Parse(args, options, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(error.empty());
  }
}

// --setting gathers the player's settings in the order given; the last of a name wins when
// they are written, and the names are the stored record's fields.
TEST(SimOptionsTest, SettingsAreGatheredByTheRecordsNames) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--setting", "colorSymbols=1", "--setting", "sound=false", "--setting",
                     "largeNumbers=true", "--setting", "colorSymbols=0"},
                    options, error))
      << error;
  // The repeated colorSymbols is kept as two entries, true then false. Parsing neither merges nor
  // reorders them, which leaves the later one to win when they are applied in turn.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"colorSymbols", true}, {"sound", false}, {"largeNumbers", true}, {"colorSymbols", false}};
  EXPECT_EQ(options.settings, expected);
  // This pins both the names and their order, so a setting that is added, renamed or moved has to
  // be changed here too.
  EXPECT_EQ(SimOptions::SettingNames(),
            (std::vector<std::string>{"haptic", "sound", "colorSymbols", "leftHanded",
                                      "reducedMotion", "largeNumbers"}));
  SimOptions refused;
  EXPECT_FALSE(Parse({"--setting", "zoom=1"}, refused, error));
  EXPECT_NE(error.find("leftHanded"), std::string::npos) << "the reason names the settings";
}

// The build for node cannot draw: rendering and each of its options are refused as such (not as
// a missing --render), and a headless run parses as anywhere.
TEST(SimOptionsTest, ABuildThatCannotDrawRefusesRenderingWithAReason) {
  const std::vector<std::vector<const char*>> drawing = {
      {"--render"},          {"--render", "--frames", "90"},
      {"--frames", "90"},    {"--screenshot-dir", "d"},
      {"--size", "540x960"},
  };
  for (const auto& args : drawing) {
    SimOptions options;
    // Set before parsing, because the parser consults it while it judges the options.
    options.canRender = false;
    std::string error;
    EXPECT_FALSE(Parse(args, options, error)) << args[0];
    // The word sought tells this refusal apart from the one for a rendering option without
    // --render, which would mislead in a build where adding --render cannot help.
    EXPECT_NE(error.find("headless"), std::string::npos) << args[0] << ": " << error;
  }
  SimOptions headless;
  headless.canRender = false;
  std::string error;
  ASSERT_TRUE(Parse({"--picture", "heart", "--seed", "3", "--campaign", "2"}, headless, error))
      << error;
  EXPECT_EQ(headless.seed, 3u);
  EXPECT_EQ(headless.pictures, 2);
}

}  // namespace
}  // namespace app
