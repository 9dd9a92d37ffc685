// tessera-sim's command line.
#include "app/sim_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/storage/json.h"
#include "stations/settings.h"

namespace app {

namespace {

// Turns tessera-sim's arguments into SimOptions fields in two stages: Parse walks argv once,
// storing values and noting which groups of options were given, then tests the combinations after
// the walk, so those tests do not depend on the order of the options. Number, size, frame-list and
// setting texts go through helpers that take the whole text or refuse it. The first failure ends
// Parse with false and a message in error; fields stored before it keep their new values.
// canRender has to be set before Parse.
bool WholeNumber(const char* text, long long& out) {
  // Empty text has to go here: strtoll would give 0 with end on the terminator, which looks like a
  // valid number.
  if (!text || !*text || *text == '-' || *text == '+') return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // "12x" stops with end on the x and is refused; out is written only after this test.
  if (errno != 0 || !end || *end != '\0') return false;
  out = value;
  return true;
}

// "colorSymbols=1" into a known name and an on/off value.
bool ParseSetting(const char* text, std::pair<std::string, bool>& out) {
  if (!text) return false;
  const std::string item(text);
  // Splits at the first "=", so "a=b=1" has the value "b=1" and is refused below.
  const size_t equals = item.find('=');
  if (equals == std::string::npos) return false;
  const std::string name = item.substr(0, equals);
  const std::string value = item.substr(equals + 1);
  const auto& names = SimOptions::SettingNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  if (value == "1" || value == "true")
    out = {name, true};
  else if (value == "0" || value == "false")
    out = {name, false};
  else
    return false;
  return true;
}

}  // namespace

const std::vector<std::string>& SimOptions::SettingNames() {
  // Built on the first call from a default record turned to JSON and back, so the names follow the
  // record's serialized fields without a second list to maintain.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    const platform::Json record = platform::ParseJson(platform::ToJson(Settings::Setting{}));
    for (const auto& field : record.items()) out.push_back(field.key());
    return out;
  }();
  return names;
}

bool SimOptions::ParseFrameList(const std::string& text, std::vector<long long>& out) {
  // Cleared before parsing, so a refused list leaves the items read so far: "60,x" returns false
  // with 60 in out.
  out.clear();
  size_t start = 0;
  // The <= gives the empty item after a trailing comma its turn, so "60," and an empty text are
  // refused by WholeNumber.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long long frame = 0;
    if (!WholeNumber(item.c_str(), frame) || frame < 1) return false;
    out.push_back(frame);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // unique drops only neighbouring duplicates, hence the sort first: "300,60,60" becomes 60, 300.
  // Parse also relies on the last entry being the largest.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return !out.empty();
}

bool SimOptions::ParseSize(const std::string& text, int& width, int& height) {
  const size_t cross = text.find('x');
  if (cross == std::string::npos) return false;
  long long w = 0;
  long long h = 0;
  if (!WholeNumber(text.substr(0, cross).c_str(), w) ||
      !WholeNumber(text.substr(cross + 1).c_str(), h))
    return false;
  // Tested while still long long, so the casts to int cannot cut a large number down into the
  // range.
  if (w < kMinSide || w > kMaxSide || h < kMinSide || h > kMaxSide) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool SimOptions::Parse(int argc, const char* const* argv, std::string& error) {
  bool framesGiven = false;
  bool shotsGiven = false;
  bool sizeGiven = false;
  bool importOptionGiven = false;
  bool secondsGiven = false;
  bool campaignGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Null when the option is the last argument; the branches that take a value turn that into a
    // failure.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Hands its argument back after writing the message, so a branch can check and return in one
    // line.
    auto needs = [&](bool ok) {
      if (!ok) error = std::string("bad or missing value for ") + arg;
      return ok;
    };
    char* end = nullptr;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      // Only noted: the remaining arguments are still parsed, and a bad one still fails.
      help = true;
    } else if (std::strcmp(arg, "--list") == 0) {
      list = true;
    } else if (std::strcmp(arg, "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(arg, "--render") == 0) {
      render = true;
    } else if (std::strcmp(arg, "--all") == 0) {
      all = true;
    } else if (std::strcmp(arg, "--campaign") == 0 || std::strcmp(arg, "--pictures") == 0) {
      if (!needs(WholeNumber(value, pictures) && pictures >= 1)) return false;
      // A flag of its own, because "--campaign 1" leaves pictures at its default and could not be
      // told apart later.
      campaignGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--setting") == 0) {
      std::pair<std::string, bool> setting;
      if (!ParseSetting(value, setting)) {
        error = "--setting wants NAME=1 or NAME=0, NAME one of";
        for (const std::string& name : SettingNames()) error += " " + name;
        return false;
      }
      settings.push_back(setting);
      ++i;
    } else if (std::strcmp(arg, "--picture") == 0) {
      if (!needs(value != nullptr)) return false;
      // Reads the same text as value and steps over it, so the loop does not take it for an
      // option.
      picture = argv[++i];
    } else if (std::strcmp(arg, "--data-dir") == 0) {
      if (!needs(value != nullptr)) return false;
      dataDir = argv[++i];
    } else if (std::strcmp(arg, "--screenshot-dir") == 0) {
      // Empty is refused because the tests after the loop read an empty screenshotDir as the
      // option not given; importFile, replay and out follow the same rule.
      if (!needs(value != nullptr && *value)) return false;
      screenshotDir = argv[++i];
    } else if (std::strcmp(arg, "--seed") == 0) {
      long long n = 0;
      // The number passes through a signed long long, so a seed above 9223372036854775807 is
      // refused although the field is unsigned.
      if (!needs(WholeNumber(value, n))) return false;
      seed = static_cast<std::uint64_t>(n);
      ++i;
    } else if (std::strcmp(arg, "--max-seconds") == 0) {
      if (!needs(value != nullptr)) return false;
      maxSeconds = std::strtod(value, &end);
      // Empty text converts to 0 with end on the terminator, so the test against zero is what
      // refuses it.
      if (!needs(end && *end == '\0' && maxSeconds > 0.0)) return false;
      ++i;
    } else if (std::strcmp(arg, "--frames") == 0) {
      if (!needs(WholeNumber(value, frames) && frames >= 1)) return false;
      framesGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--draw-every") == 0) {
      if (!needs(WholeNumber(value, drawEvery) && drawEvery >= 1)) return false;
      // Shares the flag with --frames, since both are only valid with --render.
      framesGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--size") == 0 && value && !std::strchr(value, 'x')) {
      // A --size value without an "x" counts cells: "48" is taken and "50" refused, while
      // "1080x1920" or a missing value goes on to the window-size branch below. This branch must
      // stay ahead of that one.
      long long cells = 0;
      if (!needs(WholeNumber(value, cells) && (cells == 32 || cells == 48 || cells == 64)))
        return false;
      importSize = static_cast<int>(cells);
      importOptionGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--colors") == 0 || std::strcmp(arg, "--colours") == 0) {
      long long colours = 0;
      if (!needs(WholeNumber(value, colours) && colours >= 2 && colours <= 12)) return false;
      importColours = static_cast<int>(colours);
      importOptionGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--import") == 0) {
      if (!needs(value != nullptr && *value)) return false;
      importFile = argv[++i];
    } else if (std::strcmp(arg, "--size") == 0) {
      // The null test must come first, as ParseSize takes a std::string, which cannot be built
      // from null.
      if (!needs(value && ParseSize(value, width, height))) return false;
      sizeGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--replay") == 0) {
      if (!needs(value != nullptr && *value)) return false;
      replay = argv[++i];
    } else if (std::strcmp(arg, "--out") == 0) {
      if (!needs(value != nullptr && *value)) return false;
      out = argv[++i];
    } else if (std::strcmp(arg, "--seconds") == 0) {
      if (!needs(value != nullptr)) return false;
      replaySeconds = std::strtod(value, &end);
      if (!needs(end && *end == '\0' && replaySeconds >= 0.1 && replaySeconds <= kMaxReplaySeconds))
        return false;
      secondsGiven = true;
      ++i;
    } else if (std::strcmp(arg, "--screenshot-at") == 0) {
      if (!needs(value && ParseFrameList(value, screenshotAt))) return false;
      shotsGiven = true;
      ++i;
    } else {
      error = std::string("unknown option ") + arg;
      return false;
    }
  }
  if (importOptionGiven && importFile.empty()) {
    error = "--size N (cells) and --colors go with --import FILE";
    return false;
  }
  if (!importFile.empty() && (render || framesGiven || shotsGiven || sizeGiven ||
                              !screenshotDir.empty() || all || !picture.empty() || list)) {
    error =
        "--import only makes the picture (with --size N, --colors K, --data-dir): play it "
        "with --picture ID in a later run";
    return false;
  }
  if (replay.empty() && (!out.empty() || secondsGiven)) {
    error = "--out and --seconds go with --replay";
    return false;
  }
  if (!replay.empty() && out.empty()) {
    error = "--replay needs --out FILE.gif (or FILE.png for the strip of its frames)";
    return false;
  }
  // Drawing options given without --render, such as --frames, pass this test and are refused
  // further down.
  if (!replay.empty() && (render || all || campaignGiven || !importFile.empty())) {
    error = "--replay writes a file from the data folder: it plays nothing";
    return false;
  }
  const bool renderAsked =
      render || framesGiven || shotsGiven || sizeGiven || !screenshotDir.empty();
  // Comes before the test for a missing --render, so a headless build says it cannot draw instead
  // of asking for an option it would refuse as well.
  if (renderAsked && !canRender) {
    error =
        "--render and its options need a window, and this build of tessera-sim runs "
        "headless only; the desktop build draws";
    return false;
  }
  if (renderAsked && !render) {
    error = "--frames, --draw-every, --screenshot-dir, --screenshot-at and --size need --render";
    return false;
  }
  if (render && all) {
    error = "--render runs a set number of frames: --all cannot go with it";
    return false;
  }
  // Has to wait until the loop is over, when frames is final: "--render --frames 300" alone takes
  // one screenshot, at frame 300.
  if (render && screenshotAt.empty()) screenshotAt.push_back(frames);  // the last frame
  // The list is ascending, so its last entry stands for all: 60,900 with 600 frames is refused.
  if (render && !screenshotAt.empty() && screenshotAt.back() > frames) {
    error = "--screenshot-at asks for a frame after the last of --frames";
    return false;
  }
  return true;
}

}  // namespace app
