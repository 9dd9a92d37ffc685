// SimOptions: the command line of tessera-sim, parsed without side effects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct SimOptions {
  std::string picture;
  std::string dataDir;
  std::uint64_t seed = 1;
  double maxSeconds = 3600.0;
  bool list = false;
  bool verbose = false;
  bool help = false;
  /// Pictures completed one after another through the map (--campaign N, or --pictures N): each
  /// end screen declined, then the block the map frames tapped, as a player would.
  long long pictures = 1;
  /// Plays on until the store lists every built-in picture as completed, each time the first
  /// one after the current that is not completed yet, and starts with the first not completed
  /// (unless --picture names one). Makes a run pick up where an earlier one on the same data
  /// folder stopped.
  bool all = false;
  // Rendering: a hidden window, exactly `frames` frames, PNGs at the chosen frames.
  bool render = false;
  long long frames = 600;
  std::string screenshotDir;
  std::vector<long long> screenshotAt;  ///< ascending, unique, each in 1..frames
  /// Draws one frame in this many (and every screenshot frame); the others run the logic only.
  long long drawEvery = 1;
  /// The window's size in points (--size WxH, e.g. 1080x1920 or the landscape 960x540); the
  /// frames are drawn 720 wide at its shape. 0 by 0 keeps the window's own portrait default.
  int width = 0;
  int height = 0;
  /// --replay ID --out FILE [--seconds S]: writes the picture's replay from the data folder's
  /// progress (a GIF for FILE.gif, the PNG strip of its frames for FILE.png) instead of playing.
  std::string replay;
  std::string out;
  double replaySeconds = 4.0;
  /// Player settings written into the "Settings" record before the game starts (--setting
  /// NAME=0|1, repeatable; NAME one of SettingNames()), in the order given.
  std::vector<std::pair<std::string, bool>> settings;
  /// The settings --setting knows: the record's fields, in its order.
  static const std::vector<std::string>& SettingNames();

  /// --import FILE: makes the file a picture of the player's (stored in the data folder), prints
  /// its id and palette, and ends. --size N (a plain number: 32, 48 or 64) and --colors K go
  /// with it; --size WxH stays the window's size.
  std::string importFile;
  int importSize = 48;
  int importColours = 12;
  /// Whether this build can draw (set before Parse): the build for node runs headless only, and
  /// refuses --render and its options with a reason instead of failing later without a window.
  bool canRender = true;

  /// Parses argv; false with a message in `error` for an unknown option, a missing or bad
  /// value (a --setting of an unknown name or a value other than 0, 1, true, false), rendering
  /// options (--frames, --draw-every,
  /// --screenshot-dir, --screenshot-at, --size) without --render, --all with --render, or
  /// --render or any of its options when canRender is false, --size N or --colors without
  /// --import, --import with options that play or draw,
  /// --out or --seconds without
  /// --replay, --replay without --out or with --render, --all or --campaign, or --seconds
  /// outside 0.1..kMaxReplaySeconds.
  bool Parse(int argc, const char* const* argv, std::string& error);
  /// "60,300,600" to ascending unique frame numbers (each at least 1); false on anything else.
  static bool ParseFrameList(const std::string& text, std::vector<long long>& out);
  /// "1080x1920" to a width and a height, each from kMinSide to kMaxSide; false on anything
  /// else (the outputs are then left alone).
  static bool ParseSize(const std::string& text, int& width, int& height);
  static constexpr int kMinSide = 64;
  static constexpr int kMaxSide = 8192;
  static constexpr double kMaxReplaySeconds = 60.0;
};

}  // namespace app
