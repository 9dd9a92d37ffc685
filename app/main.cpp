// Tessera's entry point: opens the window (on the web, the page's canvas) on the loading screen
// and the map (a new player's first picture starts at once), with the autopilot at the controls
// in demo mode; --headless runs a level for a while without a window and reports what it built.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "app/level_scene.h"
#include "app/my_pictures_ui.h"
#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/ui_pointer.h"
#include "platform/openal/openal_output.h"
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "app/page_state.h"
#include "platform/storage/storage.h"
#include "platform/web/page.h"
#include "platform/web/vibration_haptics.h"
#else
#include "platform/sdl/gamepad_haptics.h"
#include "platform/sdl/window.h"
#endif
#include "platform/storage/data_folder_lock.h"
#include "platform/ui/ui.h"
#include "player/autopilot.h"
#include "publisher/simulated_ad_client.h"
#include "services/kestav_ads_service.h"
#include "services/sdk_manager.h"

namespace {

struct Options {
  std::string picture;
  std::string importFile;
  bool list = false;
  bool demo = false;
  bool headless = false;
  bool verbose = false;
  float seconds = 1.0f;
  int width = 540;
  int height = 960;
};

void Usage(FILE* out) {
  std::fprintf(
      out,
      "usage: tessera [--picture ID] [--demo] [--size WxH] [--verbose]\n"
      "       tessera --list\n"
      "       tessera --headless [--picture ID] [--seconds S]\n"
      "  --picture ID  start that picture's level (through its block on the map, locked\n"
      "                or not); by default the map decides: a new player's first picture,\n"
      "                the level left unfinished, or the map itself\n"
      "  --list        print the built-in pictures' ids and names\n"
      "  --import FILE add a PNG or JPEG (a photo too) as a picture of your own: the game\n"
      "                asks its size, then it is a block under My pictures on the map\n"
      "                (dropping a file on the window does the same)\n"
      "  --demo        the autopilot plays in the window: each picture, then on the map the\n"
      "                block the map frames\n"
      "  --size WxH    the window's size in points (default 540x960)\n"
      "  --verbose     show the game's info lines too (by default only errors)\n"
      "  --headless    no window: build the level, run it S seconds (default 1) at a\n"
      "                fixed 1/60 s step and print what was built\n"
      "Steer with the mouse or a finger held on the floor, or with the arrows/WASD.\n"
      "Exit status: 0 done, 1 no display, 2 usage or start error, 3 when another\n"
      "process uses the data folder.\n");
}

bool ParseSize(const char* text, int& width, int& height) {
  char* end = nullptr;
  const long w = std::strtol(text, &end, 10);
  if (!end || *end != 'x') return false;
  const long h = std::strtol(end + 1, &end, 10);
  if (!end || *end != '\0' || w < 100 || h < 100 || w > 10000 || h > 10000) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// 0 parsed, 1 help shown, 2 usage error.
int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    char* end = nullptr;
    if (std::strcmp(arg, "--picture") == 0 && hasValue) {
      options.picture = argv[++i];
    } else if (std::strcmp(arg, "--import") == 0 && hasValue) {
      options.importFile = argv[++i];
    } else if (std::strcmp(arg, "--seconds") == 0 && hasValue) {
      options.seconds = std::strtof(argv[++i], &end);
      if (!end || *end != '\0' || !(options.seconds >= 0.0f)) return 2;
    } else if (std::strcmp(arg, "--size") == 0 && hasValue) {
      if (!ParseSize(argv[++i], options.width, options.height)) return 2;
    } else if (std::strcmp(arg, "--list") == 0) {
      options.list = true;
    } else if (std::strcmp(arg, "--demo") == 0) {
      options.demo = true;
    } else if (std::strcmp(arg, "--headless") == 0) {
      options.headless = true;
    } else if (std::strcmp(arg, "--verbose") == 0) {
      options.verbose = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      return 1;
    } else {
      std::fprintf(stderr, "error: unknown or incomplete option '%s'\n", arg);
      return 2;
    }
  }
  return 0;
}

int ListPictures() {
  platform::World world;
  // The picture database comes with the map scene; the map itself is not needed.
  app::RegisterScenes(world, {}, app::MapContent::LevelOnly);
  world.scenes().Load(app::kMapScene);
  const auto pictures = app::GameSession::Pictures();
  if (pictures.empty()) {
    std::fprintf(stderr, "error: no pictures could be loaded\n");
    return 1;
  }
  for (const auto& p : pictures) std::printf("%s\t%s\n", p.id.c_str(), p.name.c_str());
  return 0;
}

// The level to play at start: the picture asked for, else whatever the map started (the first
// picture, the level left unfinished), else the block a player would tap on the map.
bool StartPlaying(const Options& options, const app::GameSession::Frame& frame,
                  std::string& error) {
  constexpr long long kSettleFrames = 60 * 60;
  if (!app::GameSession::RunUntilSettled(frame, kSettleFrames)) {
    error = "the map did not come up";
    return false;
  }
  if (!options.picture.empty())
    return app::GameSession::PlayPicture(options.picture, frame, error);
  if (app::GameSession::BlockInPlay()) return true;
  PixelArtBlock* block = app::GameSession::BlockToPlay();
  if (!block) return true;  // every picture is completed: the map it is
  return app::GameSession::PlayPicture(block->PixelArtBlockClass.Level.PixelArtSerilizedId,
                                       frame, error);
}

int RunHeadless(const Options& options) {
  platform::World world;
  SimulatedAdClient::InstallNew(world);
  app::GameSession::Boot(world);
  auto frame = [&world] { world.RunFrame(platform::Time::kFixedStep); };
  std::string error;
  if (!StartPlaying(options, frame, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 2;
  }
  platform::FixedStepDriver(world).RunFor(options.seconds);
  GameManager::SaveNow();  // the run ends: its progress is kept, as when a window closes

  PixelArtBlock* block = app::GameSession::BlockInPlay();
  const PixelArt* art =
      block ? block->PixelArtBlockClass.Level.CurrentPixelart.get() : nullptr;
  if (!art) {
    std::printf("The map: every picture is completed.\n");
    return 0;
  }
  const GameManager::Level& level = block->PixelArtBlockClass.Level;
  int painted = 0;
  for (const Tile& tile : art->tiles()) painted += tile.Wrapped ? 1 : 0;
  std::printf("Level '%s' (%s): %dx%d, %zu cells (%d painted), %zu colours.\n",
              level.PixelArt->ArtName.c_str(), level.PixelArtSerilizedId.c_str(), art->width(),
              art->height(), art->tiles().size(), painted, art->ColorClasses.size());
  return 0;
}

#ifdef __EMSCRIPTEN__
using Host = platform::web::Page;
using HostOptions = platform::web::PageOptions;
#else
using Host = platform::sdl::Window;
using HostOptions = platform::sdl::WindowOptions;
#endif

// The screen size the services size themselves from (ads' banner ratio, the render resolution).
void TellDisplaySize(const Host& host) {
  const glm::vec2 pixels(host.view().drawablePixels);
  if (SDKManager* sdk = SDKManager::instance.get()) {
    sdk->displayPixels = pixels;
    // The window already draws at the rule's resolution (720 wide, the window's aspect).
    sdk->applyResolution = [](const SDKManager::ScreenResolution& r) {
      platform::LogInfo("Render resolution " + std::to_string(r.width) + "x" +
                        std::to_string(r.height));
    };
  }
  if (KestavAdsService* ads = KestavAdsService::instance.get()) ads->displayPixels = pixels;
}

// The game in a window: the host (declared first, so the world goes before its renderer), the
// world, and what the loop keeps between frames.
struct WindowGame {
  Options options;
  Host host;
  platform::World world;
  const PixelArtBlock* announced = nullptr;
  int mapFrames = 0;  // the demo looks at the map a moment before it taps a block
  double lastCheckpoint = 0.0;  // the page's last save, in the world's real seconds

  explicit WindowGame(const Options& o) : options(o) {}

  // One whole frame, for the session's moves that run frames themselves.
  void Frame() {
    host.PrepareFrame(world);
    world.RunFrame(platform::Time::kFixedStep);
    host.Present(world);
  }

  // After each frame of the loop: sound, haptics, the demo's hands.
  bool AfterFrame() {
    platform::AudioDevice::Instance().Update();
    platform::Haptics::Update();
#ifdef __EMSCRIPTEN__
    // A browser may drop the writes of a page that is being closed or reloaded before they
    // land, so a page also keeps what was played every few seconds of play.
    constexpr double kCheckpointSeconds = 2.0;
    if (world.time().unscaledTime - lastCheckpoint >= kCheckpointSeconds) {
      lastCheckpoint = world.time().unscaledTime;
      GameManager::SaveNow();
    }
#endif
    if (const PixelArtBlock* playing = app::GameSession::BlockInPlay();
        playing && playing != announced) {
      std::printf("Playing '%s'.\n", playing->PixelArtBlockClass.Level.PixelArtSerilizedId.c_str());
      std::fflush(stdout);
      announced = playing;
    }
    if (!options.importFile.empty() && app::MyPicturesPanel::instance &&
        (app::GameSession::MapAtRest() || app::GameSession::BlockInPlay())) {
      app::MyPicturesPanel::instance->OfferFile(options.importFile);
      options.importFile.clear();
    }
    if (!options.demo) return true;
    app::GameSession::DeclineEndScreen();
    app::GameSession::AnswerRating(5);
    mapFrames = app::GameSession::MapAtRest() ? mapFrames + 1 : 0;
    if (mapFrames > 90) {
      mapFrames = 0;
      if (PixelArtBlock* next = app::GameSession::BlockToPlay())
        app::GameSession::TapBlock(world, *next, [this] { Frame(); });
    }
    return true;
  }
};

#ifdef __EMSCRIPTEN__
// The page's game lives as long as the page: the loop runs on after main has returned.
std::unique_ptr<WindowGame> pageGame;
#endif

int RunWindow(const Options& options) {
  auto game = std::make_unique<WindowGame>(options);
  HostOptions hostOptions;
#ifndef __EMSCRIPTEN__
  hostOptions.width = options.width;
  hostOptions.height = options.height;
#endif
  hostOptions.title = options.demo ? "Tessera (demo)" : "Tessera";
  std::string error;
  if (!game->host.Open(hostOptions, error)) {
#ifdef __EMSCRIPTEN__
    std::fprintf(stderr, "error: the game cannot start in this browser: %s.\n", error.c_str());
    platform::web::Page::ShowFailure("The game cannot start in this browser: " + error + ".");
#else
    std::fprintf(stderr, "error: cannot open a window: %s. Run with --headless, or under Xvfb.\n",
                 error.c_str());
#endif
    return 1;
  }

  platform::World& world = game->world;
  platform::openal::InstallOutput();
#ifdef __EMSCRIPTEN__
  platform::web::InstallVibrationHaptics();
#else
  platform::sdl::InstallGamepadHaptics();
#endif
  SimulatedAdClient::InstallNew(world);
  platform::UIPointer::Install(world);
  app::GameSession::Boot(world);
  TellDisplaySize(game->host);
  WindowGame& g = *game;
  if (!options.picture.empty() && !app::GameSession::PlayPicture(
                                      options.picture, [&g] { g.Frame(); }, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
#ifdef __EMSCRIPTEN__
    platform::web::Page::ShowFailure("This picture cannot be played: " + error + ".");
#endif
    return 2;
  }
  std::printf("Tessera %s.\n", TESSERA_VERSION);
  if (options.demo) {
    platform::GameObject& pilot = world.CreateObject("Autopilot");
    world.DontDestroyOnLoad(pilot);
    pilot.AddComponent<Autopilot>();
  }

  // Closing, hiding or leaving the window keeps what was played up to that frame.
  g.host.onLeave = [] { GameManager::SaveNow(); };
#ifndef __EMSCRIPTEN__
  g.host.onFileDropped = [](const std::string& path) {
    if (app::MyPicturesPanel* panel = app::MyPicturesPanel::instance.get()) panel->OfferFile(path);
  };
#endif
#ifdef __EMSCRIPTEN__
  pageGame = std::move(game);
  g.host.RunLoop(world, [&g] { return g.AfterFrame(); });
  return 0;  // the page goes on
#else
  g.host.RunLoop(world, [&g] { return g.AfterFrame(); });
  g.host.onLeave = nullptr;
  GameManager::SaveNow();  // however the loop ended
  return 0;
#endif
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's test hook and loading bar ask what the game shows (app::PageState, as JSON).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tessera_page_state() {
  static std::string text;
  if (!pageGame) return "null";
  const Host& host = pageGame->host;
  text =
      app::PageState::Read(pageGame->world, host.framesPresented()).Json([&host](glm::vec2 render) {
        return host.RenderToPagePoint(render);
      });
  return text.c_str();
}
#endif

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseOptions(argc, argv, options);
  if (parsed != 0) {
    Usage(parsed == 1 ? stdout : stderr);
    return parsed == 1 ? 0 : 2;
  }
  platform::ShowInfoLines(options.verbose);
  // One game per data folder: a second one would overwrite this one's progress.
  std::string lockError;
  if (!platform::LockDataFolder(lockError)) {
    std::fprintf(stderr, "error: %s\n", lockError.c_str());
    return 3;
  }
  if (options.list) return ListPictures();
  if (options.headless) return RunHeadless(options);
  return RunWindow(options);
}
