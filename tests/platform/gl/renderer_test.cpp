// The GL renderer drawing a code-made texture in a hidden window: upright (row 0 at the bottom),
// point filtered, on screen-space and world-space canvases alike; sent once, again only after a
// change, and its GPU copy freed once the texture is released; particles in one draw however many;
// the floor's numbers drawn only where readable, light sheets with a rim, the colour symbols and
// large numbers inside their cells; the target multisampled
// as chosen; a first frame that is the same whether the atlases were made, read back or could not
// be kept.
#include "platform/gl/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/gl/gl.h"
#include "platform/gl/multisampling.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"
#include "platform/sdl/window.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "support/hidden_window.h"

namespace {

using platform::Canvas;
using platform::GameObject;
using platform::Image;
using platform::Rgba8;
using platform::Texture;
using platform::UIRawImage;

constexpr int kSide = 4;           // texels across the picture
constexpr int kTexelPixels = 100;  // drawn size of one texel, render-target pixels

// Every texel its own colour, so a flip or a swap of rows and columns shows.
Rgba8 TexelColour(int x, int y) {
  return Rgba8{static_cast<std::uint8_t>(40 + 60 * x), static_cast<std::uint8_t>(40 + 60 * y), 200,
               255};
}

bool SameShade(Rgba8 a, Rgba8 b) {
  auto close = [](int p, int q) { return std::abs(p - q) <= 2; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

std::string ColourText(Rgba8 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The main camera above the origin looking straight down (+z at the top of the screen),
// drawing orthographically.
platform::Camera& TopDownCamera(platform::World& world) {
  GameObject& eye = world.CreateObject("Main Camera");
  eye.SetTag("MainCamera");
  eye.transform().SetPosition({0, 10, 0});
  eye.transform().SetEulerAngles({90, 0, 0});
  platform::Camera& camera = eye.AddComponent<platform::Camera>();
  camera.orthographic = true;
  return camera;
}

class RendererTextureTest : public ::testing::TestWithParam<Canvas::Mode> {
 protected:
  void SetUp() override {
    std::string error;
    if (!OpenHiddenWindow(window, error)) GTEST_SKIP() << "no window: " << error;

    picture = std::make_shared<Texture>(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) picture->SetPixel(x, y, TexelColour(x, y));
    GameObject& canvasObject = world->CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>().mode = GetParam();
    const float side = float(kSide * kTexelPixels);
    if (GetParam() == Canvas::Mode::ScreenSpace) {
      canvasObject.AddComponent<platform::CanvasScaler>();  // 1 unit a pixel at 720 wide
    } else {
      // A map-like block lying in the x–z plane under a camera looking straight down, one world
      // unit a texel and kTexelPixels pixels a world unit.
      canvasObject.AddComponent<platform::RectTransform>().SetSizeDelta({kSide, kSide});
      canvasObject.transform().SetEulerAngles({90, 0, 0});
      platform::Camera& camera = TopDownCamera(*world);
      camera.orthographicSize = float(window.renderSize().y) * 0.5f / float(kTexelPixels);
    }
    GameObject& preview = world->CreateObject("preview", &canvasObject.transform());
    const float size = GetParam() == Canvas::Mode::ScreenSpace ? side : float(kSide);
    preview.AddComponent<platform::RectTransform>().SetSizeDelta({size, size});
    raw = &preview.AddComponent<UIRawImage>();
    raw->texture = picture;
  }

  void TearDown() override { world.reset(); }  // objects before the renderer's context

  Image Draw() {
    window.PrepareFrame(*world);
    window.renderer().Render(*world, window.renderSize(), window.renderSize());
    return window.renderer().Screenshot();
  }
  // The render-target pixel at (dx, dy) pixels into texel (x, y) of the centred picture.
  Rgba8 At(const Image& shot, int x, int y, int dx, int dy) const {
    const glm::ivec2 origin = window.renderSize() / 2 - glm::ivec2(kSide * kTexelPixels / 2);
    return shot.GetPixel(origin.x + x * kTexelPixels + dx, origin.y + y * kTexelPixels + dy);
  }
  const platform::gl::FrameStats& stats() { return window.renderer().lastFrame(); }

  platform::sdl::Window window;
  std::unique_ptr<platform::World> world = std::make_unique<platform::World>();
  std::shared_ptr<Texture> picture;
  UIRawImage* raw = nullptr;
};

TEST_P(RendererTextureTest, ShowsThePixelsUprightWithHardEdgesAndSendsOnlyChanges) {
  Image shot = Draw();
  EXPECT_EQ(stats().textureUploads, 1);
  EXPECT_EQ(stats().texturesHeld, 1);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      SCOPED_TRACE("texel " + std::to_string(x) + ", " + std::to_string(y));
      const Rgba8 want = TexelColour(x, y);
      // The centre, and 3 pixels inside each edge: bilinear filtering would blend there with
      // the neighbour by about half.
      for (glm::ivec2 d : {glm::ivec2(50, 50), glm::ivec2(3, 50), glm::ivec2(96, 50),
                           glm::ivec2(50, 3), glm::ivec2(50, 96)})
        EXPECT_TRUE(SameShade(At(shot, x, y, d.x, d.y), want))
            << ColourText(At(shot, x, y, d.x, d.y)) << " at " << d.x << ", " << d.y << " for "
            << ColourText(want);
    }

  Draw();
  EXPECT_EQ(stats().textureUploads, 0) << "unchanged, it is not sent again";

  const Rgba8 painted{250, 20, 20, 255};
  picture->SetPixel(3, 3, painted);
  shot = Draw();
  EXPECT_EQ(stats().textureUploads, 1);
  EXPECT_TRUE(SameShade(At(shot, 3, 3, 50, 50), painted)) << ColourText(At(shot, 3, 3, 50, 50));
  EXPECT_TRUE(SameShade(At(shot, 2, 3, 50, 50), TexelColour(2, 3)));

  // A picture of another size fills the same rectangle.
  Image wide(2, 1);
  wide.SetPixel(0, 0, painted);
  wide.SetPixel(1, 0, TexelColour(0, 0));
  picture->SetImage(wide);
  shot = Draw();
  EXPECT_EQ(stats().textureUploads, 1);
  EXPECT_TRUE(SameShade(At(shot, 0, 3, 50, 50), painted));
  EXPECT_TRUE(SameShade(At(shot, 3, 0, 50, 50), TexelColour(0, 0)));
}

TEST_P(RendererTextureTest, FreesTheCopyOfAReleasedTextureAndKeepsAHiddenOnesCopy) {
  Draw();
  ASSERT_EQ(stats().texturesHeld, 1);
  raw->gameObject().SetActive(false);
  Draw();
  EXPECT_EQ(stats().texturesHeld, 1) << "still owned: kept for when it shows again";
  raw->gameObject().SetActive(true);
  Draw();
  EXPECT_EQ(stats().textureUploads, 0);

  raw->texture.reset();
  picture.reset();
  const Image shot = Draw();
  EXPECT_EQ(stats().texturesHeld, 0);
  EXPECT_FALSE(SameShade(At(shot, 1, 1, 50, 50), TexelColour(1, 1)));
}

INSTANTIATE_TEST_SUITE_P(BothCanvases, RendererTextureTest,
                         ::testing::Values(Canvas::Mode::ScreenSpace, Canvas::Mode::WorldSpace),
                         [](const ::testing::TestParamInfo<Canvas::Mode>& info) {
                           return info.param == Canvas::Mode::ScreenSpace ? "ScreenSpace"
                                                                          : "WorldSpace";
                         });

}  // namespace

// Particles: every world-space particle of the frame is one draw, so ten or a thousand cost the
// same number of calls, and they show in their colour where they are.
TEST(RendererParticlesTest, ManyParticlesCostOneDrawAndShowInTheirColour) {
  platform::sdl::Window window;
  std::string error;
  if (!OpenHiddenWindow(window, error)) GTEST_SKIP() << "no window: " << error;
  auto world = std::make_unique<platform::World>();
  platform::Camera& camera = TopDownCamera(*world);
  camera.orthographicSize = 5.0f;
  auto& system = world->CreateObject("Pop").AddComponent<platform::ParticleSystem>();
  system.SetCapacity(2000);
  system.sprite = "";  // a plain square, solid to its edge
  system.palette = {{1.0f, 0.1f, 0.1f, 1.0f}};
  system.velocity = glm::vec3(0.0f);
  system.velocitySpread = glm::vec3(0.0f);
  system.sizeStart = system.sizeEnd = 1.0f;
  system.lifetimeMin = system.lifetimeMax = 10.0f;
  auto draw = [&] {
    window.PrepareFrame(*world);
    window.renderer().Render(*world, window.renderSize(), window.renderSize());
    return window.renderer().lastFrame().drawCalls;
  };
  const int none = draw();
  system.Emit(10);
  const int few = draw();
  EXPECT_EQ(few, none + 1);
  system.Emit(990);
  EXPECT_EQ(draw(), few);
  const Image shot = window.renderer().Screenshot();
  const Rgba8 centre = shot.GetPixel(shot.Width() / 2, shot.Height() / 2);
  EXPECT_GT(centre.r, 200);
  EXPECT_LT(centre.g, 60);
  world.reset();  // objects before the renderer's context
}

// A cell's number is drawn readable or not at all: at 60 pixels a cell its digits show, at 14
// (digits of about 8 pixels) the cell shows blank rather than a smudge. Painted light cells wear
// a darker rim than their middle.
TEST(RendererFloorTest, NumbersShowOnlyWhereReadableAndLightSheetsHaveARim) {
  platform::sdl::Window window;
  std::string error;
  if (!OpenHiddenWindow(window, error)) GTEST_SKIP() << "no window: " << error;
  auto world = std::make_unique<platform::World>();
  platform::Camera& camera = TopDownCamera(*world);
  GameObject& floorObject = world->CreateObject("Floor");
  auto& floor = floorObject.AddComponent<platform::CellFloor>();
  floor.Resize(2, 1);
  platform::CellFloor::Cell numbered;
  numbered.present = true;
  numbered.number = 8;
  floor.SetCell(0, 0, numbered);
  platform::CellFloor::Cell painted;
  painted.present = true;
  painted.hasPaper = true;
  painted.paper = {255, 255, 255, 255};
  floor.SetCell(1, 0, painted);

  auto darkest = [&](float cellPixels) {
    camera.orthographicSize = float(window.renderSize().y) * 0.5f / cellPixels;
    window.PrepareFrame(*world);
    window.renderer().Render(*world, window.renderSize(), window.renderSize());
    const Image shot = window.renderer().Screenshot();
    // Cell 0 lies at the origin, the middle of the screen.
    const glm::ivec2 centre = window.renderSize() / 2;
    const int reach = static_cast<int>(cellPixels * 0.3f);
    int dark = 255;
    for (int y = -reach; y <= reach; ++y)
      for (int x = -reach; x <= reach; ++x)
        dark = std::min<int>(dark, shot.GetPixel(centre.x + x, centre.y + y).r);
    return dark;
  };
  EXPECT_LT(darkest(60.0f), 120) << "digits drawn in a big cell";
  EXPECT_GT(darkest(14.0f), 200) << "no smudge in a small one";

  // The painted white cell: one cell to the -x side (the floor's columns run along -x).
  camera.orthographicSize = float(window.renderSize().y) * 0.5f / 60.0f;
  window.PrepareFrame(*world);
  window.renderer().Render(*world, window.renderSize(), window.renderSize());
  const Image shot = window.renderer().Screenshot();
  const glm::vec3 middleWorld(-1.0f, 0.0f, 0.0f);
  const glm::vec3 screen = camera.WorldToScreenPoint(middleWorld);
  const Rgba8 middle = shot.GetPixel(int(screen.x), int(screen.y));
  const Rgba8 rim = shot.GetPixel(int(screen.x), int(screen.y) + 24);
  EXPECT_LT(rim.r + 20, middle.r) << "rim " << ColourText(rim) << " middle " << ColourText(middle);
  world.reset();
}

// The aids on the floor, in one cell of 80 pixels: the symbol ink lies in a corner where digits
// never reach and differs from colour to colour; large numbers cover about 1.6² times the ink;
// and nothing is ever drawn outside the cell.
TEST(RendererFloorTest, SymbolsAndLargeNumbersStayInsideTheirCell) {
  platform::sdl::Window window;
  std::string error;
  if (!OpenHiddenWindow(window, error)) GTEST_SKIP() << "no window: " << error;
  auto world = std::make_unique<platform::World>();
  constexpr float kCell = 80.0f;
  platform::Camera& camera = TopDownCamera(*world);
  camera.orthographicSize = float(window.renderSize().y) * 0.5f / kCell;
  auto& floor = world->CreateObject("Floor").AddComponent<platform::CellFloor>();
  floor.Resize(1, 1);

  struct Ink {
    int cell = 0;            // dark pixels inside the cell
    int corners = 0;         // of them, in the four corners beyond 0.3 of a cell from the middle
    int outside = 0;         // dark pixels around the cell
    std::vector<bool> mask;  // the corners beyond 0.2 of a cell, clear of any digit
  };
  auto draw = [&](int number, bool symbols, float scale) {
    platform::CellFloor::Cell cell;
    cell.present = true;
    cell.number = number;
    floor.SetCell(0, 0, cell);
    floor.symbols = symbols;
    floor.numberScale = scale;
    window.PrepareFrame(*world);
    window.renderer().Render(*world, window.renderSize(), window.renderSize());
    const Image shot = window.renderer().Screenshot();
    const glm::ivec2 centre = window.renderSize() / 2;
    Ink ink;
    const int reach = static_cast<int>(kCell * 0.75f);
    for (int y = -reach; y <= reach; ++y)
      for (int x = -reach; x <= reach; ++x) {
        const bool dark = shot.GetPixel(centre.x + x, centre.y + y).r < 128;
        const float u = std::abs(float(x)) / kCell, v = std::abs(float(y)) / kCell;
        if (u > 0.5f || v > 0.5f) {
          ink.outside += dark ? 1 : 0;
          continue;
        }
        if (u > 0.2f && v > 0.2f) ink.mask.push_back(dark);
        ink.cell += dark ? 1 : 0;
        ink.corners += dark && u > 0.3f && v > 0.3f ? 1 : 0;
      }
    return ink;
  };
  const Ink plain = draw(8, false, 1.0f);
  const Ink large = draw(8, false, platform::CellFloor::kLargeNumbers);
  const Ink symbol3 = draw(3, true, 1.0f);
  const Ink symbol5 = draw(5, true, 1.0f);
  const Ink symbol3Large = draw(3, true, platform::CellFloor::kLargeNumbers);
  const Ink both = draw(88, true, platform::CellFloor::kLargeNumbers);
  EXPECT_GT(plain.cell, 100);
  EXPECT_EQ(plain.corners, 0) << "digits keep to the middle";
  EXPECT_GT(large.cell, plain.cell * 2) << "1.6 times as tall and wide";
  EXPECT_GT(symbol3.corners, 10) << "the symbol in its corner";
  int differ = 0;
  for (size_t i = 0; i < symbol3.mask.size(); ++i) differ += symbol3.mask[i] != symbol5.mask[i];
  EXPECT_GT(differ, 60) << "another colour, another symbol";
  EXPECT_GT(symbol3Large.cell, symbol3.cell) << "large numbers beside the symbol too";
  EXPECT_GT(both.corners, 10);
  for (const Ink* ink : {&plain, &large, &symbol3, &symbol5, &symbol3Large, &both})
    EXPECT_EQ(ink->outside, 0) << "ink outside the cell";
  world.reset();
}

// The setting reaches the renderer's target, and a multisampled one costs its resolve.
TEST(RendererTargetTest, DrawsWithTheChosenSamples) {
  platform::sdl::Window window;
  std::string error;
  if (!OpenHiddenWindow(window, error)) GTEST_SKIP() << "no window: " << error;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  if (maxSamples < 4) GTEST_SKIP() << "this context makes " << maxSamples << " samples at most";
  platform::World world;
  int drawCalls[2] = {0, 0};
  for (int forced : {0, 4}) {
    setenv("TESSERA_MSAA", std::to_string(forced).c_str(), 1);
    platform::gl::Renderer renderer;
    ASSERT_TRUE(renderer.Init(error)) << error;
    renderer.Render(world, {64, 64}, {64, 64});
    EXPECT_EQ(renderer.lastFrame().samples, forced);
    drawCalls[forced ? 1 : 0] = renderer.lastFrame().drawCalls;
  }
  unsetenv("TESSERA_MSAA");
  EXPECT_EQ(drawCalls[1], drawCalls[0] + 1) << "the resolve";
  platform::gl::Renderer chosen;
  ASSERT_TRUE(chosen.Init(error)) << error;
  chosen.Render(world, {64, 64}, {64, 64});
  EXPECT_EQ(chosen.lastFrame().samples, platform::gl::ChooseSamplesForContext());
}

// A window's first frame of the floor (its digits), a lit cube, a sprite and a line of text:
// drawn with the atlases a start made, read back from the data folder, or made where nothing
// can be kept, and with the programs the loading screen does not need built at their first use.
class RendererStartTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetDataFolder(kept_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  static Image FirstFrame() {
    platform::sdl::Window window;
    std::string error;
    if (!OpenHiddenWindow(window, error)) return Image();
    auto world = std::make_unique<platform::World>();
    platform::Camera& camera = TopDownCamera(*world);
    camera.orthographicSize = 3.0f;
    auto& floor = world->CreateObject("Floor").AddComponent<platform::CellFloor>();
    floor.Resize(2, 1);
    platform::CellFloor::Cell numbered;
    numbered.present = true;
    numbered.number = 8;
    floor.SetCell(0, 0, numbered);
    GameObject& cube = world->CreateObject("Cube");
    cube.transform().SetPosition({1.5f, 0.5f, 1.5f});
    cube.AddComponent<platform::MeshRenderer>().meshName = "Cube";
    GameObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>().mode = Canvas::Mode::ScreenSpace;
    canvas.AddComponent<platform::CanvasScaler>();
    GameObject& coin = world->CreateObject("Coin", &canvas.transform());
    coin.AddComponent<platform::RectTransform>().SetSizeDelta({160, 160});
    coin.AddComponent<platform::UIImage>().sprite = "Coin";
    GameObject& title = world->CreateObject("Title", &canvas.transform());
    title.AddComponent<platform::RectTransform>().SetSizeDelta({600, 200});
    auto& text = title.AddComponent<platform::UIText>();
    text.text = "Tessera 123";
    text.fontSize = 90.0f;
    text.color = {0.1f, 0.1f, 0.1f, 1.0f};
    window.PrepareFrame(*world);
    window.renderer().Render(*world, window.renderSize(), window.renderSize());
    const Image shot = window.renderer().Screenshot();
    // The cube drew at its first use of the mesh program: its top is not the sky.
    const glm::vec3 top = camera.WorldToScreenPoint({1.5f, 1.0f, 1.5f});
    EXPECT_FALSE(SameShade(shot.GetPixel(int(top.x), int(top.y)), shot.GetPixel(0, 0)));
    world.reset();
    platform::files::WaitForBackgroundWrites();
    return shot;
  }

  std::string kept_ = platform::DataFolder();
  std::filesystem::path scratch_ = std::filesystem::path(kept_) / "renderer-start-test";
};

TEST_F(RendererStartTest, FirstFrameIsTheSameWithAtlasesMadeReadBackOrNotKept) {
  platform::SetDataFolder((scratch_ / "first").string());
  const Image made = FirstFrame();
  if (made.Width() == 0) GTEST_SKIP() << "no window";
  ASSERT_TRUE(platform::files::Exists((scratch_ / "first" / "Atlases" / "sprites.atlas").string()));
  // Something of each was drawn: the sky, the cube's faces, the gold coin, the dark text.
  std::vector<Rgba8> shades;
  for (const Rgba8& p : made.Pixels())
    if (std::find(shades.begin(), shades.end(), p) == shades.end() && shades.size() < 64)
      shades.push_back(p);
  EXPECT_GE(shades.size(), 64u);

  EXPECT_TRUE(FirstFrame() == made) << "atlases read back from the data folder";
  // A data folder where the atlases' folder cannot be made: a file holds its name.
  platform::SetDataFolder((scratch_ / "blocked").string());
  ASSERT_TRUE(platform::files::WriteAllText((scratch_ / "blocked" / "Atlases").string(), "x"));
  EXPECT_TRUE(FirstFrame() == made) << "atlases that cannot be kept";
}
