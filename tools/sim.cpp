// tessera-sim: plays the game through the map with the autopilot at a fixed 1/60 s step (one
// picture or a campaign of several), headless or drawn in a hidden window with screenshots, and
// prints a one-line JSON summary as its last line. The browser toolchain builds it for node,
// headless only: the same game, the same summary, without --render.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/sim_options.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/my_pictures.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/picture_replay.h"
#include "map/pixel_art_block.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/input/ui_pointer.h"
#include "platform/storage/data_folder_lock.h"
#include "platform/storage/json.h"
#include "platform/storage/scratch_data_folder.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "player/autopilot.h"
#include "player/recycler.h"
#include "powerups/powerup_manager.h"
#include "publisher/simulated_ad_client.h"
#include "stations/settings.h"

#ifdef __EMSCRIPTEN__
#define TESSERA_SIM_DRAWS 0
#define TESSERA_SIM_UNDER_NODE 1
#else
#define TESSERA_SIM_DRAWS 1
#define TESSERA_SIM_UNDER_NODE 0
#include "platform/gl/renderer.h"
#include "platform/sdl/window.h"
#endif

namespace {

constexpr float kStep = platform::Time::kFixedStep;
// The run goes on this long past the last end-of-level screen, as long as the level's periodic
// save waits after the last cell and a little more, so every coin has landed and is stored.
constexpr float kSettleSeconds = 3.5f;

constexpr bool kSimDraws = TESSERA_SIM_DRAWS != 0;
// Under node the browser build's store finds no IndexedDB and keeps progress in memory for the
// run: that is the store as designed there, not progress lost.
constexpr bool kMemoryStoreExpected = TESSERA_SIM_UNDER_NODE != 0;

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: tessera-sim [--picture ID] [--data-dir DIR] [--seed N] [--max-seconds S]\n"
               "                   [--campaign N | --all] [--setting NAME=0|1]... [--verbose]\n");
  if (kSimDraws)
    std::fprintf(out,
                 "       tessera-sim --render [--picture ID] [--campaign N] [--frames N]\n"
                 "                   [--draw-every K] [--size WxH] [--screenshot-dir DIR]\n"
                 "                   [--screenshot-at F1,F2,...] [--data-dir DIR] [--seed N]\n");
  std::fprintf(out,
               "       tessera-sim --replay ID --out FILE.gif [--seconds S] [--data-dir DIR]\n"
               "       tessera-sim --list\n"
               "       tessera-sim --import FILE [--size N] [--colors K] [--data-dir DIR]\n"
               "The game starts as a player's would: the loading screen, then the map, which\n"
               "starts a new player's first picture or goes back into a level left unfinished.\n"
               "The autopilot plays each level; at its end screen the bonus is declined, and on\n"
               "the map the block the map frames (else the first open one) is tapped.\n"
               "  --picture ID     start that picture's level through its block first\n"
               "  --data-dir DIR   the data folder (store, caches); default: a new empty one,\n"
               "                   removed when the run ends\n"
               "  --seed N         the random seed (default 1)\n"
               "  --max-seconds S  simulated seconds a picture may take before giving up\n"
               "                   (default 3600)\n"
               "  --campaign N     complete N pictures through the map (default 1); the summary\n"
               "                   counts pictures_completed, blocks_open, blocks_completed,\n"
               "                   grayscale_files and says whether the start was resumed in an\n"
               "                   unfinished level; upgrades gives each upgrade's level (the\n"
               "                   autopilot buys in the shop), upgrades_by_picture the levels\n"
               "                   at each picture's end, powerups_taken the runs of each\n"
               "                   powerup the autopilot took. --pictures N is the same\n"
               "  --all            play on until every picture is completed: a run on an earlier\n"
               "                   run's --data-dir picks up where it stopped\n"
               "  --setting NAME=1 set a player setting (0 for off) in the stored record before\n"
               "                   the start; repeatable. NAME: haptic, sound, colorSymbols,\n"
               "                   leftHanded, reducedMotion, largeNumbers\n"
               "  --verbose        log the autopilot's phases and the game's info lines (by\n"
               "                   default only errors reach the terminal)\n"
               "  --list           print the pictures' ids, one a line (imported ones last)\n"
               "  --import FILE    make a PNG or JPEG a picture of your own in the data folder\n"
               "                   (default: the game's own, not a new empty one) and print\n"
               "                   its id and palette; --picture ID plays it in a later run\n"
               "  --size N         with --import: cells on the long side, 32, 48 (default) or 64\n"
               "  --colors K       with --import: at most K colours, 2 to 12 (default 12)\n"
               "  --replay ID      write the picture's replay from DIR's progress instead of\n"
               "                   playing: its cells filling in in the order they were painted\n"
               "                   (a finished picture whose order is gone fills in by colour),\n"
               "                   as a looping GIF (--out FILE.gif) or the strip of its frames\n"
               "                   (--out FILE.png); --seconds S is its length (default 4)\n");
  if (kSimDraws)
    std::fprintf(out,
                 "  --render         draw every frame in a hidden window and run exactly --frames\n"
                 "                   frames (default 600); the summary adds draw_calls_max,\n"
                 "                   frame_ms_median, frame_ms_p99 and frame_ms_max (a whole\n"
                 "                   frame, logic and drawing), slow_frames (the first 32 frames\n"
                 "                   over a 60 Hz display's 16.7 ms) and slow_frame_count (all\n"
                 "                   of them),\n"
                 "                   startup_ms (from the start of the program to the first frame\n"
                 "                   on screen) and the screenshots written\n"
                 "  --draw-every K   draw one frame in K (and the screenshot frames); the others\n"
                 "                   run the game only (default 1: every frame)\n"
                 "  --size WxH       the window's size (default 540x960; e.g. 1080x1920, or\n"
                 "                   960x540 for a landscape window); frames are drawn 720 wide\n"
                 "                   at the window's shape\n"
                 "  --screenshot-dir DIR  write frame-<n>.png there at the --screenshot-at frames\n"
                 "                   (default: the last frame)\n");
  else
    std::fprintf(out,
                 "This build runs under node, headless: it cannot draw (--render is the desktop\n"
                 "build's). It reads the assets and data folders and $TESSERA_DATA_DIR,\n"
                 "$TESSERA_ASSETS_DIR and $TMPDIR as the desktop build does. Without IndexedDB\n"
                 "(plain node) its store keeps progress in memory, for this run only: \"store\"\n"
                 "is then \"memory\", which is not an error here, and --data-dir keeps the\n"
                 "preview cache but not the progress.\n");
  std::fprintf(out,
               "The last line printed is the run's summary as JSON; its \"store\" says where\n"
               "progress went: \"writable\", \"read-only\" or \"memory\". Exit status: 0 when the\n"
               "pictures asked for were completed (with --render: when every frame ran\n"
               "and every screenshot was written), 1 when the time ran out (or the run was\n"
               "interrupted), 2 on a usage or data error, 3 when no window could be opened for\n"
               "--render, 4 when another process uses the data folder, 5 when progress could not\n"
               "be saved.\n");
}

// Set by SIGINT or SIGTERM: the run stops at the next frame and ends as it would at its limit,
// so its scratch folder is still removed.
std::atomic<bool> simStopRequested{false};

// When main began: a rendered run reports the time to its first presented frame.
std::chrono::steady_clock::time_point simMainStart;

void RequestSimStop(int) {
  simStopRequested = true;
}

void StopOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RequestSimStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Money banked by coins: every rise of the map's currency while the level runs.
class CoinCounter {
 public:
  CoinCounter() : last_(Currency()) {}
  void Sample() {
    const int now = Currency();
    if (now > last_) banked_ += static_cast<long long>(now) - last_;
    last_ = now;
  }
  long long banked() const { return banked_; }
  static int Currency() { return MapManager::instance ? MapManager::instance->TotalCurrency : 0; }

 private:
  int last_ = 0;
  long long banked_ = 0;
};

// Papers printed and recycled over every level of the run. The level counts its prints; a
// recycled sheet stays switched off under the recycler that took it until its level scene is
// replaced.
class PaperTally {
 public:
  /// Once a frame: a level that has just come up is counted as it starts.
  void Sample(const platform::World& world) {
    GameManager* manager = GameManager::instance.get();
    if (!manager || manager == level_.get() || !app::GameSession::BlockInPlay()) return;
    Close(world);
    level_ = manager;
    binnedAtStart_ = Recycled(world);
  }
  /// Before the level's scene may be replaced: what it printed and recycled is kept.
  void Close(const platform::World& world) {
    if (!level_) return;
    if (const PixelArt* art =
            level_->CurrentLevel ? level_->CurrentLevel->CurrentPixelart.get() : nullptr)
      printed_ += art->sheetsPrinted();
    recycled_ += Recycled(world) - binnedAtStart_;
    level_.Reset();
  }
  long long printed() const { return printed_; }
  long long recycled() const { return recycled_; }

 private:
  static long long Recycled(const platform::World& world) {
    long long recycled = 0;
    for (const PaperTile* paper : world.FindObjectsOfType<PaperTile>(true)) {
      const platform::Transform* parent = paper->transform().parent();
      if (parent && parent->gameObject().GetComponent<Recycler>()) ++recycled;
    }
    return recycled;
  }
  platform::Ref<GameManager> level_;
  long long binnedAtStart_ = 0, printed_ = 0, recycled_ = 0;
};

#if TESSERA_SIM_DRAWS
// Frame times and draw calls of a rendered run.
struct RenderStats {
  std::vector<double> frameMs;
  int drawCallsMax = 0;
  void Add(double ms, int drawCalls) {
    frameMs.push_back(ms);
    drawCallsMax = std::max(drawCallsMax, drawCalls);
  }
  // The drawn frames that missed a 60 Hz display's 16.7 ms, as {"frame", "ms"} in their order
  // (the first kListed of them): where a run stuttered.
  static constexpr double kSlowMs = 1000.0 / 60.0;
  platform::Json SlowFrames() const {
    constexpr size_t kListed = 32;
    platform::Json slow = platform::Json::array();
    for (size_t i = 0; i < frameMs.size() && slow.size() < kListed; ++i)
      if (frameMs[i] > kSlowMs) slow.push_back({{"frame", i}, {"ms", frameMs[i]}});
    return slow;
  }
  size_t SlowFrameCount() const {
    return static_cast<size_t>(
        std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > kSlowMs; }));
  }
  // The frame time below which a share `q` (0..1) of the drawn frames fall.
  double QuantileMs(double q) const {
    if (frameMs.empty()) return 0.0;
    std::vector<double> sorted = frameMs;
    const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(q * double(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(at), sorted.end());
    return sorted[at];
  }
};

// A --render run's hidden window: every drawn frame goes through it, measured.
class SimDrawing {
 public:
  /// 0, or the exit status with the reason on stderr.
  int Open(const app::SimOptions& options) {
    platform::sdl::WindowOptions windowOptions;
    windowOptions.hidden = true;
    windowOptions.vsync = false;
    windowOptions.offscreenOk = true;
    if (options.width > 0 && options.height > 0) {
      windowOptions.width = options.width;
      windowOptions.height = options.height;
    }
    std::string windowError;
    if (window_.Open(windowOptions, windowError)) return 0;
    std::fprintf(stderr,
                 "error: --render cannot open a window: %s. Run under Xvfb (xvfb-run -a) or "
                 "with SDL_VIDEODRIVER=offscreen.\n",
                 windowError.c_str());
    return 3;
  }
  /// One frame of the world, drawn.
  void Frame(platform::World& world) {
    const auto start = std::chrono::steady_clock::now();
    window_.PumpEvents(world);
    window_.PrepareFrame(world);
    world.RunFrame(kStep);
    window_.Present(world);
    const auto end = std::chrono::steady_clock::now();
    if (startupMs_ < 0.0)
      startupMs_ = std::chrono::duration<double, std::milli>(end - simMainStart).count();
    stats_.Add(std::chrono::duration<double, std::milli>(end - start).count(),
               window_.renderer().lastFrame().drawCalls);
  }
  bool Screenshot(const std::string& path) {
    return platform::SavePngFile(path, window_.renderer().Screenshot());
  }
  void Summarise(platform::Json& summary) const {
    summary["draw_calls_max"] = stats_.drawCallsMax;
    summary["frame_ms_median"] = stats_.QuantileMs(0.5);
    summary["frame_ms_p99"] = stats_.QuantileMs(0.99);
    summary["frame_ms_max"] = stats_.QuantileMs(1.0);
    summary["slow_frames"] = stats_.SlowFrames();
    summary["slow_frame_count"] = stats_.SlowFrameCount();
    summary["frames_drawn"] = stats_.frameMs.size();
    summary["startup_ms"] = startupMs_;
    summary["render_size"] = {window_.renderSize().x, window_.renderSize().y};
  }

 private:
  platform::sdl::Window window_;
  RenderStats stats_;
  double startupMs_ = -1.0;  // main's start to the first presented frame
};
#else
// This build has no window: the options refuse --render, so nothing here is ever called.
class SimDrawing {
 public:
  int Open(const app::SimOptions&) {
    std::fprintf(stderr, "error: this build of tessera-sim cannot draw\n");
    return 3;
  }
  void Frame(platform::World& world) { world.RunFrame(kStep); }
  bool Screenshot(const std::string&) { return false; }
  void Summarise(platform::Json&) const {}
};
#endif

// Files in the preview cache folder.
long long GrayscaleFiles() {
  std::error_code error;
  long long count = 0;
  const std::filesystem::path folder = std::filesystem::path(platform::DataFolder()) / "Grayscale";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && entry.path().filename().string().find(".tmp") ==
                                            std::string::npos)
      ++count;
  return count;
}

// Each upgrade's level, by name: the level scene's records, or what the save record holds when
// no level scene is loaded.
platform::Json UpgradeLevels() {
  platform::Json levels = platform::Json::object();
  if (const GameManager* gm = GameManager::instance.get()) {
    for (const GameManager::Upgrade& upgrade : gm->upgrades)
      levels[upgrade.UpgradeName] = upgrade.UpgradeLevel;
    return levels;
  }
  try {
    const platform::Json save =
        platform::Json::parse(platform::Store().GetString(GameManager::kSaveKey, "{}"));
    for (const auto& upgrade : save.value("Upgrades", platform::Json::array()))
      levels[upgrade.value("UpgradeName", "")] = upgrade.value("UpgradeLevel", 0);
  } catch (const std::exception&) {
    // An unreadable record shows no levels.
  }
  return levels;
}

int StoredSize(const std::string& key) {
  return platform::Store().HasKey(key) ? static_cast<int>(platform::Store().GetString(key).size())
                                       : 0;
}

// --replay: the picture's replay from the data folder's progress, written to --out. Nothing is
// played and the store is only read.
int RunReplay(const app::SimOptions& options, std::string dataDir) {
  std::error_code error;
  dataDir = std::filesystem::absolute(dataDir, error).string();
  platform::SetDataFolder(dataDir);
  if (!kMemoryStoreExpected) {
    std::string lockError;
    if (!platform::LockDataFolder(lockError)) {
      std::fprintf(stderr, "error: %s\n", lockError.c_str());
      return 4;
    }
  }
  const std::string out = options.out;
  const bool strip = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0;
  if (!strip && !(out.size() > 4 && out.compare(out.size() - 4, 4, ".gif") == 0)) {
    std::fprintf(stderr, "error: --out %s: the file's name must end in .gif or .png\n",
                 out.c_str());
    return 2;
  }
  platform::World world;
  ArtDatabase& database = world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
  database.LoadCatalogue(platform::AssetsFolder() + "/pictures/pictures.json");
  my_pictures::LoadInto(database);  // the player's own pictures replay too
  const PixelArtImage* picture = database.GetPixelArtObject(options.replay);
  if (!picture) {
    std::fprintf(stderr, "error: no picture has the id '%s' (--list shows them)\n",
                 platform::PrintablePictureId(options.replay).c_str());
    return 2;
  }
  replay::Film film;
  std::string problem;
  if (!replay::FromStore(*picture, platform::Store(), static_cast<float>(options.replaySeconds),
                         film, problem)) {
    std::fprintf(stderr, "error: %s in %s: there is nothing to replay\n", problem.c_str(),
                 dataDir.c_str());
    return 2;
  }
  const std::vector<std::uint8_t> bytes =
      strip ? replay::StripPng(film.frames) : replay::Gif(film.frames, problem);
  if (bytes.empty()) {
    std::fprintf(stderr, "error: %s\n",
                 problem.empty() ? "the strip could not be made" : problem.c_str());
    return 2;
  }
  if (!platform::files::WriteAllBytes(out, bytes)) {
    std::fprintf(stderr, "error: %s cannot be written\n", out.c_str());
    return 2;
  }
  platform::Json summary;
  summary["replay"] = picture->ArtId;
  summary["out"] = out;
  summary["bytes"] = bytes.size();
  summary["frames"] = film.frames.size();
  summary["cells"] = film.order.size();
  summary["stored_cells"] = film.storedCells;
  summary["completed"] = film.completed;
  summary["seconds"] = options.replaySeconds;
  std::printf("%s\n", summary.dump().c_str());
  return 0;
}

// The settings asked for with --setting, written over the stored record (the rest of it kept)
// before the game reads it.
void WriteSettings(const std::vector<std::pair<std::string, bool>>& wanted) {
  if (wanted.empty()) return;
  Settings::Setting record;
  platform::ReadRecord(platform::Store(), Settings::kKey, record);
  platform::Json json = platform::ParseJson(platform::ToJson(record));
  for (const auto& [name, on] : wanted) json[name] = on;
  platform::WriteRecordText(platform::Store(), Settings::kKey, json.dump());
}

// --import: the file made into a picture of the player's, stored in the data folder; prints
// {"id", "name", "data_dir", "palette"} as JSON, or the reason it was refused (status 6).
int RunImport(const app::SimOptions& options) {
  const picture_import::Options settings{options.importSize, options.importColours};
  const my_pictures::Added added = my_pictures::ImportFile(options.importFile, settings, nullptr);
  if (added.artId.empty()) {
    std::fprintf(stderr, "error: %s cannot be imported: %s\n", options.importFile.c_str(),
                 added.error.c_str());
    return 6;
  }
  platform::Json palette = platform::Json::array();
  for (const platform::Rgba8& colour : added.palette) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    palette.push_back(hex);
  }
  platform::Json summary = {{"id", added.artId},
                            {"name", added.name},
                            {"data_dir", platform::DataFolder()},
                            {"palette", palette}};
  std::printf("%s\n", summary.dump(2).c_str());
  platform::files::WaitForBackgroundWrites();
  return 0;
}

// The run in its data folder; main owns the folder, so every return of this one leaves it.
int RunSim(app::SimOptions& options, std::string dataDir) {
  std::error_code error;
  dataDir = std::filesystem::absolute(dataDir, error).string();
  platform::SetDataFolder(dataDir);
  if (kMemoryStoreExpected) {
    // Node offers no file locks (flock there is a stub that always succeeds): taking the lock
    // would claim the folder without excluding anyone, and would write over the process id
    // that a desktop process holding it left in the lock file. The folder stays unlocked and
    // untouched. What a second process could share there is little: this build keeps progress
    // in memory, and writes into the folder only the preview cache (whole files, each renamed
    // into place) and the analytics events, appended a line at a time.
    platform::LogInfo("The data folder " + dataDir + " is not locked: node has no file locks");
  } else {
    std::string lockError;
    if (!platform::LockDataFolder(lockError)) {
      std::fprintf(stderr, "error: %s\n", lockError.c_str());
      return 4;
    }
  }
  platform::random::Seed(options.seed);
  if (!options.importFile.empty()) return RunImport(options);
  WriteSettings(options.settings);

  // Rendering runs every frame through a hidden window; it opens before the world so the
  // world's objects are gone before the renderer and its context.
  SimDrawing drawing;
  if (options.render)
    if (const int status = drawing.Open(options)) return status;
  // Boot as the game does: the map's long-lived objects, then the level scene on top.
  platform::World world;
  auto step = [&](bool draw) {
    if (draw)
      drawing.Frame(world);
    else
      world.RunFrame(kStep);
  };
  SimulatedAdClient::InstallNew(world);
  platform::UIPointer::Install(world);
  // A returning player left inside this level: the start should go straight back into it.
  const std::string leftInside = platform::Store().HasKey(MapManager::kCurrentlyPlayedKey)
                                     ? platform::Store().GetString(MapManager::kCurrentlyPlayedKey)
                                     : std::string();
  app::GameSession::Boot(world);


  const auto wallStart = std::chrono::steady_clock::now();
  const long long levelFrameLimit = static_cast<long long>(options.maxSeconds / kStep + 0.5);
  CoinCounter coins;
  PaperTally papers;
  long long frames = 0;
  std::vector<std::string> screenshots;
  bool shotsFailed = false;
  size_t nextShot = 0;
  if (options.render && !options.screenshotDir.empty()) {
    std::error_code made;
    std::filesystem::create_directories(options.screenshotDir, made);
  }
  // One counted frame of the game: drawn when rendering asks for it, with its screenshot.
  auto frame = [&] {
    const long long number = frames + 1;
    const bool shot = options.render && nextShot < options.screenshotAt.size() &&
                      options.screenshotAt[nextShot] == number;
    step(options.render && (shot || number % options.drawEvery == 0 || number == 1));
    ++frames;
    coins.Sample();
    papers.Sample(world);
    if (!shot || options.screenshotDir.empty()) return;
    ++nextShot;
    const std::string path = (std::filesystem::path(options.screenshotDir) /
                              ("frame-" + std::to_string(frames) + ".png"))
                                 .string();
    if (drawing.Screenshot(path)) {
      screenshots.push_back(path);
    } else {
      std::fprintf(stderr, "error: could not write %s\n", path.c_str());
      shotsFailed = true;
    }
  };
  auto framesLeft = [&] { return !options.render || frames < options.frames; };

  // The loading screen brings the map scene up, with the pictures, within a few frames.
  constexpr long long kLoadingFrames = 600;
  while (!ArtDatabase::instance && frames < kLoadingFrames && framesLeft()) frame();
  ArtDatabase* database = ArtDatabase::instance.get();
  // A rendered run may end on the loading screen (--frames 1 measures the start-up).
  const bool endedLoading = !database && !framesLeft() && !options.list;
  if (!endedLoading && (!database || database->PixelArtImages.empty())) {
    std::fprintf(stderr, "error: no pictures could be loaded\n");
    return 2;
  }
  if (options.list) {
    for (const auto& picture : database->PixelArtImages)
      std::printf("%s\n", picture->ArtId.c_str());
    return 0;
  }

  // It stays across the level scenes of the pictures played one after another.
  platform::GameObject& pilotObject = world.CreateObject("Autopilot");
  world.DontDestroyOnLoad(pilotObject);
  auto& pilot = pilotObject.AddComponent<Autopilot>();
  pilot.verbose = options.verbose;

  // The start: whatever the map does first (the first picture, the level left unfinished, or the
  // map itself), then the picture asked for.
  while (framesLeft() && !simStopRequested && frames < levelFrameLimit &&
         !app::GameSession::BlockInPlay() && !app::GameSession::MapAtRest())
    frame();
  const PixelArtBlock* first = app::GameSession::BlockInPlay();
  const bool resumed = first && !leftInside.empty() &&
                       first->PixelArtBlockClass.Level.PixelArtSerilizedId == leftInside;
  if (!options.picture.empty() && framesLeft()) {
    std::string error;
    papers.Close(world);
    if (!app::GameSession::PlayPicture(options.picture, frame, error)) {
      std::fprintf(stderr, "error: %s\n", error.c_str());
      return 2;
    }
  }

  // The campaign: each level to its end screen, its bonus declined, then on the map the block
  // the map frames, tapped as a finger would.
  const long long goal = options.all ? std::numeric_limits<long long>::max() : options.pictures;
  std::vector<std::string> played;
  platform::Json upgradesByPicture = platform::Json::array();
  std::string lastPicture;
  const PixelArtBlock* counted = nullptr;  // the level whose end screen was counted
  long long levelFrames = 0;
  long long mapFrames = 0;
  long long mapRestFrames = 0;  // on the map at rest, waiting for a tap to land
  bool timedOut = false;
  bool rated = false;
  bool everythingDone = false;
  constexpr long long kMapLookFrames = 30;  // the map is looked at before a block is tapped
  while (framesLeft() && !simStopRequested) {
    const PixelArtBlock* inPlay = app::GameSession::BlockInPlay();
    if (inPlay) lastPicture = inPlay->PixelArtBlockClass.Level.PixelArtSerilizedId;
    if (inPlay && app::GameSession::EndScreenShown()) {
      if (counted != inPlay) {
        counted = inPlay;
        played.push_back(lastPicture);
        platform::Json entry = UpgradeLevels();
        entry["picture"] = lastPicture;
        upgradesByPicture.push_back(std::move(entry));
        levelFrames = 0;
      }
      // The last end screen asked for stays: a rendered run goes on showing it.
      if (static_cast<long long>(played.size()) >= goal) {
        if (!options.render) break;
      } else {
        app::GameSession::DeclineEndScreen();
      }
    } else if (inPlay && ++levelFrames > levelFrameLimit) {
      timedOut = true;
      break;
    }
    if (!inPlay) counted = nullptr;
    // The rating prompt, when the map asks: five stars.
    if (app::GameSession::AnswerRating(5)) rated = true;
    if (app::GameSession::MapAtRest()) {
      if (++mapRestFrames > levelFrameLimit) {
        timedOut = true;  // no block could be tapped
        break;
      }
      if (static_cast<long long>(played.size()) >= goal && !options.render) break;
      if (++mapFrames > kMapLookFrames) {
        mapFrames = 0;
        levelFrames = 0;
        PixelArtBlock* next = app::GameSession::BlockToPlay();
        if (!next) {
          everythingDone = true;  // no block is open: every picture is completed
          if (!options.render) break;
        } else {
          papers.Close(world);  // the tap may replace the finished level's scene
          if (app::GameSession::TapBlock(world, *next, frame)) continue;
        }
      }
    } else {
      mapFrames = 0;
      mapRestFrames = 0;
    }
    frame();
  }
  const bool completed =
      everythingDone || static_cast<long long>(played.size()) >= std::min(goal, 1LL);
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (completed && !options.render && app::GameSession::BlockInPlay()) {
    for (int i = 0; i < static_cast<int>(kSettleSeconds / kStep); ++i) {
      world.RunFrame(kStep);
      coins.Sample();
    }
  }
  GameManager::SaveNow();  // the run ends: its progress is kept, as when a window closes
  platform::files::WaitForBackgroundWrites();

  const MapManager* map = MapManager::instance.get();
  long long blocksOpen = 0;
  long long blocksCompleted = 0;
  if (map)
    for (const PixelArtBlock* block : map->AllBlocks()) {
      blocksOpen += block->unlocked ? 1 : 0;
      blocksCompleted += block->PixelArtBlockClass.Level.completed ? 1 : 0;
    }
  const PixelArtBlock* last = app::GameSession::FindBlock(lastPicture);
  const PixelArt* art = last ? last->PixelArtBlockClass.Level.CurrentPixelart.get() : nullptr;
  platform::Json summary;
  summary["picture"] = lastPicture;
  summary["cells"] = art ? art->tiles().size() : 0;
  summary["colors"] = art ? art->ColorClasses.size() : 0;
  summary["frames"] = frames;
  summary["sim_seconds"] = static_cast<double>(frames) * static_cast<double>(kStep);
  summary["wall_seconds"] = wallSeconds;
  summary["completed"] = completed && !timedOut;
  summary["pictures"] = played;
  summary["pictures_completed"] = played.size();
  summary["blocks_open"] = blocksOpen;
  summary["blocks_completed"] = blocksCompleted;
  summary["grayscale_files"] = GrayscaleFiles();
  summary["resumed"] = resumed;
  summary["rated"] = rated;
  summary["upgrades"] = UpgradeLevels();
  platform::Json taken = platform::Json::object();
  if (const PowerupManager* powerups = PowerupManager::instance.get())
    for (const PowerupManager::PowerupClass& kind : powerups->Powerups)
      taken[kind.PowerupName] = kind.startedThisRun;
  summary["powerups_taken"] = std::move(taken);
  summary["upgrades_by_picture"] = std::move(upgradesByPicture);
  summary["money"] = CoinCounter::Currency();
  summary["coins_banked"] = coins.banked();
  papers.Close(world);
  summary["papers_printed"] = papers.printed();
  summary["papers_recycled"] = papers.recycled();
  summary["save_v2_bytes"] = StoredSize(GameManager::kSaveKey);
  summary["art_bytes"] = lastPicture.empty() ? 0 : StoredSize(PixelArt::SaveKey(lastPicture));
  const platform::StoreMode storeMode = platform::Store().Mode();
  const bool unsaved = platform::Store().HasUnsavedWrites();
  summary["store"] = platform::StoreModeName(storeMode);
  summary["unsaved_writes"] = unsaved;
  if (options.render) {
    drawing.Summarise(summary);
    summary["screenshots"] = screenshots;
  }
  std::printf("%s\n", summary.dump().c_str());
  const bool storeAsDesigned =
      storeMode == platform::StoreMode::kWritable
          ? !unsaved
          : kMemoryStoreExpected && storeMode == platform::StoreMode::kMemory;
  if (!storeAsDesigned) {
    std::fprintf(stderr, "error: the run's progress could not be saved in %s (store: %s%s)\n",
                 dataDir.c_str(), platform::StoreModeName(storeMode),
                 unsaved ? ", writes left unsaved" : "");
    return 5;
  }
  if (simStopRequested) return 1;
  if (options.render) return shotsFailed ? 2 : 0;
  return completed && !timedOut ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  simMainStart = std::chrono::steady_clock::now();
  app::SimOptions options;
  options.canRender = kSimDraws;
  std::string parseError;
  if (!options.Parse(argc, argv, parseError)) {
    std::fprintf(stderr, "error: %s\n", parseError.c_str());
    Usage(stderr);
    return 2;
  }
  if (options.help) {
    Usage(stdout);
    return 0;
  }
  platform::ShowInfoLines(options.verbose);
  StopOnInterrupt();
  std::optional<platform::ScratchDataFolder> scratch;
  // An import is kept where the game finds it, unless a folder is named.
  if (options.dataDir.empty() && options.importFile.empty()) scratch.emplace("tessera-sim");
  if (options.dataDir.empty() && !options.importFile.empty())
    options.dataDir = platform::DefaultDataFolder();
  const std::string dataDir = scratch ? scratch->path() : options.dataDir;
  if (dataDir.empty()) {
    std::fprintf(stderr, "error: no data folder could be made\n");
    return 2;
  }
  try {
    if (!options.replay.empty()) return RunReplay(options, dataDir);
    return RunSim(options, dataDir);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "error: %s\n", failure.what());
    return 2;
  }
}
