// Rendered frames of a level of 32², 128² and 256² cells through the OpenGL renderer, beside
// one full-screen textured quad into the same kind of target, measured in the same run. Needs
// a display (Xvfb will do; LIBGL_ALWAYS_SOFTWARE=1 for the software rasterizer); without one
// the benchmarks skip. The quad is the yardstick, drawn into a 4× multisampled target and
// resolved whatever the renderer chooses, so `x_quad_floor` reads the same on every GPU;
// `x_quad_same_samples` is the frame against the quad drawn with the renderer's own sample count
// (`samples`, chosen for the context; TESSERA_MSAA forces one). TESSERA_RENDER_SHOTS=<folder>
// writes each level's frame there as a PNG.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/level_scene.h"
#include "bench_atlases.h"
#include "bench_level.h"
#include "block_picture.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/gl/gl.h"
#include "platform/gl/renderer.h"
#include "platform/image/image.h"
#include "platform/render/camera.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui_rect.h"
#include "scratch_data_folder.h"

namespace {

constexpr int kRenderWidth = 720;
constexpr int kRenderHeight = 1280;
constexpr int kYardstickSamples = 4;

// One hidden window with a GL 3.3 core context for the whole run; null without a display.
SDL_Window* GlWindow() {
  static SDL_Window* window = []() -> SDL_Window* {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* w =
        SDL_CreateWindow("tessera-bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         kRenderWidth, kRenderHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!w) return nullptr;
    if (!SDL_GL_CreateContext(w)) {
      SDL_DestroyWindow(w);
      return nullptr;
    }
    SDL_GL_SetSwapInterval(0);
    return w;
  }();
  return window;
}


// The game's level scene with one picture started, as the map starts it.
struct RenderedLevel {
  platform::World world;
  GameManager::Level level;

  bool Start(const std::string& id, platform::Image image) {
    return StartBenchLevel(world, level, id, std::move(image));
  }

  // What the window host does before each frame: surfaces sized to the render target.
  void Frame() {
    world.RunFrame(platform::Time::kFixedStep);
    for (platform::Camera* camera : world.FindObjectsOfType<platform::Camera>()) {
      camera->pixelWidth = kRenderWidth;
      camera->pixelHeight = kRenderHeight;
    }
    for (platform::CanvasScaler* scaler : world.FindObjectsOfType<platform::CanvasScaler>())
      scaler->Apply({float(kRenderWidth), float(kRenderHeight)});
  }
};

// The floor of the comparison: one textured quad over the whole target, multisampled with
// `samples` and resolved (0: drawn straight into the texture, as the renderer's target then is).
class FullscreenQuad {
 public:
  explicit FullscreenQuad(int samples) : samples_(samples) {
    const char* vertex = R"(
layout(location = 0) in vec2 aCorner;
out vec2 vUv;
void main() { vUv = aCorner; gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0); }
)";
    const char* fragment = R"(
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";
    auto compile = [](GLenum stage, const char* source) {
      const GLuint shader = glCreateShader(stage);
      const char* parts[2] = {platform::gl::kGlslHeader, source};
      glShaderSource(shader, 2, parts, nullptr);
      glCompileShader(shader);
      return shader;
    };
    program_ = glCreateProgram();
    glAttachShader(program_, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program_);

    platform::Image picture(kRenderWidth, kRenderHeight);
    for (int y = 0; y < kRenderHeight; ++y)
      for (int x = 0; x < kRenderWidth; ++x)
        picture.SetPixel(x, y, platform::Rgba8{std::uint8_t(x), std::uint8_t(y), 128, 255});
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kRenderWidth, kRenderHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, picture.Bytes());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // The resolved (or only) target: a texture with depth, as the renderer's.
    glGenRenderbuffers(3, buffers_);
    glGenFramebuffers(2, fbos_);
    glGenTextures(1, &resolved_);
    glBindTexture(GL_TEXTURE_2D, resolved_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kRenderWidth, kRenderHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kRenderWidth, kRenderHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbos_[1]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              buffers_[2]);
    if (samples_ > 1) {
      glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, kRenderWidth,
                                       kRenderHeight);
      glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, kRenderWidth,
                                       kRenderHeight);
      glBindFramebuffer(GL_FRAMEBUFFER, fbos_[0]);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                buffers_[1]);
    }

    const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~FullscreenQuad() {
    glDeleteFramebuffers(2, fbos_);
    glDeleteRenderbuffers(3, buffers_);
    glDeleteTextures(1, &texture_);
    glDeleteTextures(1, &resolved_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
  }

  void Draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 1 ? fbos_[0] : fbos_[1]);
    glViewport(0, 0, kRenderWidth, kRenderHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (samples_ > 1) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos_[0]);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos_[1]);
      glBlitFramebuffer(0, 0, kRenderWidth, kRenderHeight, 0, 0, kRenderWidth, kRenderHeight,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
  }

  /// Draw calls of one Draw: the quad, and the resolve when multisampled.
  int drawCalls() const { return samples_ > 1 ? 2 : 1; }

  /// Seconds of one Draw: the median of a few batches' means (a busy moment of a shared
  /// machine moves one batch, not the yardstick), measured once per process and sample count.
  static double MeanSeconds(int samples) {
    static std::map<int, double> measured;
    auto [it, added] = measured.try_emplace(samples, 0.0);
    if (added) {
      FullscreenQuad quad(samples);
      quad.Draw();
      constexpr int kBatches = 7, kDraws = 8;
      std::vector<double> means;
      for (int batch = 0; batch < kBatches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kDraws; ++i) quad.Draw();
        means.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            kDraws);
      }
      std::nth_element(means.begin(), means.begin() + kBatches / 2, means.end());
      it->second = means[kBatches / 2];
    }
    return it->second;
  }

 private:
  int samples_ = 0;
  GLuint program_ = 0, texture_ = 0, resolved_ = 0, vao_ = 0, vbo_ = 0;
  GLuint buffers_[3] = {0, 0, 0}, fbos_[2] = {0, 0};
};

void BM_FullscreenQuadBaseline(benchmark::State& state) {
  if (!GlWindow()) {
    state.SkipWithError("no display for an OpenGL context");
    return;
  }
  FullscreenQuad quad(kYardstickSamples);
  for (auto _ : state) quad.Draw();
  state.counters["draw_calls"] = quad.drawCalls();
}
BENCHMARK(BM_FullscreenQuadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrame(benchmark::State& state) {
  if (!GlWindow()) {
    state.SkipWithError("no display for an OpenGL context");
    return;
  }
  UseScratchDataFolder();
  const int side = static_cast<int>(state.range(0));
  auto game = std::make_unique<RenderedLevel>();
  if (!game->Start("bench-render-" + std::to_string(side), BlockPicture(side))) {
    state.SkipWithError("the level could not be started");
    return;
  }
  platform::gl::Renderer renderer;
  std::string error;
  if (!renderer.Init(error)) {
    state.SkipWithError(("renderer: " + error).c_str());
    return;
  }
  for (int i = 0; i < 30; ++i) game->Frame();  // the camera settles, the printers rise
  const glm::ivec2 size{kRenderWidth, kRenderHeight};
  renderer.Render(game->world, size, size);
  glFinish();
  const int samples = renderer.lastFrame().samples;
  const double floorSeconds = FullscreenQuad::MeanSeconds(kYardstickSamples);
  const double sameSamplesSeconds = FullscreenQuad::MeanSeconds(samples);
  double renderSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    game->Frame();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    renderer.Render(game->world, size, size);
    glFinish();
    renderSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0 && floorSeconds > 0.0 && sameSamplesSeconds > 0.0) {
    const double frameSeconds = renderSeconds / double(state.iterations());
    state.counters["x_quad_floor"] = frameSeconds / floorSeconds;
    state.counters["x_quad_same_samples"] = frameSeconds / sameSamplesSeconds;
  }
  state.counters["draw_calls"] = renderer.lastFrame().drawCalls;
  state.counters["triangles"] = renderer.lastFrame().triangles;
  state.counters["samples"] = samples;
  if (const char* folder = std::getenv("TESSERA_RENDER_SHOTS"))
    platform::SavePngFile(std::string(folder) + "/level-" + std::to_string(side) + ".png",
                          renderer.Screenshot());
}
// Real time: the software rasterizer draws on threads of its own.
BENCHMARK(BM_RenderFrame)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// The CPU side alone: gathering a level's frame into batches, no GPU needed.
void BM_DrawListBuild(benchmark::State& state) {
  UseScratchDataFolder();
  const int side = static_cast<int>(state.range(0));
  auto game = std::make_unique<RenderedLevel>();
  if (!game->Start("bench-draw-list-" + std::to_string(side), BlockPicture(side))) {
    state.SkipWithError("the level could not be started");
    return;
  }
  for (int i = 0; i < 30; ++i) game->Frame();
  const platform::AtlasLayout& layout = BenchAtlases();
  platform::DrawList list;
  platform::Camera* camera = platform::Camera::Main(game->world);
  size_t instances = 0;
  for (auto _ : state) {
    list.Build(game->world, camera, layout);
    instances = 0;
    for (const platform::MeshBatch* batch : list.meshBatches())
      instances += batch->instances.size();
    benchmark::DoNotOptimize(instances);
  }
  state.counters["objects"] = double(game->world.objects().size());
  state.counters["mesh_instances"] = double(instances);
  state.counters["batches"] = double(list.meshBatches().size());
}
BENCHMARK(BM_DrawListBuild)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
