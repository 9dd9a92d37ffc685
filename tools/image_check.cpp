// tessera-image-check: fails when a screenshot is blank, flat or one colour all over, and when
// a tessera-sim summary reports more draw calls per frame than allowed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/screenshot_check.h"
#include "platform/image/image.h"
#include "platform/storage/json.h"

namespace {

// Takes the stream so that --help can print to stdout and exit with 0, while a bad command line
// prints the same text to stderr and exits with 2.
void Usage(FILE* out) {
  std::fprintf(out,
               "usage: tessera-image-check [--summary FILE --max-draw-calls N] IMAGE.png...\n"
               "  Each image must show at least %d colours with none covering more than %d%%.\n"
               "  --summary FILE       the last line of FILE is a tessera-sim JSON summary;\n"
               "  --max-draw-calls N   its draw_calls_max must not exceed N.\n"
               "Exit status: 0 when every check passes, 1 when one fails, 2 on a usage error.\n",
               app::ScreenshotCheck::kMinColours,
               static_cast<int>(app::ScreenshotCheck::kMaxDominantShare * 100.0));
}

// The draw-call check of a summary file; false with a message when it fails or cannot be read.
bool CheckSummary(const std::string& path, long long maxDrawCalls) {
  // A file that cannot be opened needs no branch of its own: the loop reads nothing, end of file
  // is never flagged, and the test below reports the failure.
  std::ifstream in(path);
  std::string line;
  // Keeps the latest non-empty line, so log lines before the summary and blank lines after it are
  // ignored.
  std::string last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  // With exceptions turned off, malformed or empty text gives a discarded value instead of
  // throwing.
  platform::Json summary = platform::Json::parse(last, nullptr, false);
  // The order matters: the key is looked up only once the value is known to be an object, and its
  // type is tested only once the key is known to exist.
  if (!in.eof() || summary.is_discarded() || !summary.is_object() ||
      !summary.contains("draw_calls_max") || !summary["draw_calls_max"].is_number()) {
    std::printf("FAIL %s: no summary with draw_calls_max on its last line\n", path.c_str());
    return false;
  }
  const long long drawCalls = summary["draw_calls_max"].get<long long>();
  if (drawCalls > maxDrawCalls) {
    std::printf("FAIL %s: %lld draw calls in a frame, more than %lld\n", path.c_str(), drawCalls,
                maxDrawCalls);
    return false;
  }
  std::printf("ok   %s: at most %lld draw calls a frame (limit %lld)\n", path.c_str(), drawCalls,
              maxDrawCalls);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string summaryPath;
  // -1 stands for "not given"; a negative limit on the command line is refused, so the two cannot
  // be confused.
  long long maxDrawCalls = -1;
  std::vector<std::string> images;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    if (std::strcmp(argv[i], "--help") == 0) {
      Usage(stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--summary") == 0 && i + 1 < argc) {
      summaryPath = argv[++i];
    } else if (std::strcmp(argv[i], "--max-draw-calls") == 0 && i + 1 < argc) {
      maxDrawCalls = std::strtoll(argv[++i], &end, 10);
      // Text left over after the digits, as in "12x", makes the whole value invalid.
      if (!end || *end != '\0' || maxDrawCalls < 0) {
        Usage(stderr);
        return 2;
      }
    } else if (argv[i][0] == '-') {
      // Also reached when --summary or --max-draw-calls is the last argument, since their branches
      // need a value after them.
      Usage(stderr);
      return 2;
    } else {
      images.push_back(argv[i]);
    }
  }
  // There must be something to check, and the summary and its limit must come together: a summary
  // without a limit compares false with true and is refused.
  if ((images.empty() && summaryPath.empty()) || (summaryPath.empty() != (maxDrawCalls < 0))) {
    Usage(stderr);
    return 2;
  }
  int failures = 0;
  for (const std::string& path : images) {
    const platform::ImageResult loaded = platform::LoadPngFile(path);
    if (!loaded.Ok()) {
      // An image that cannot be loaded counts as one failure and the loop goes on, so one run
      // reports on every image.
      std::printf("FAIL %s: %s\n", path.c_str(), loaded.error.c_str());
      ++failures;
      continue;
    }
    const app::ScreenshotCheck check = app::ScreenshotCheck::Of(*loaded.image);
    std::string why;
    if (check.Passes(why)) {
      std::printf("ok   %s: %d colours, the commonest on %.0f%%\n", path.c_str(),
                  check.distinctColours, check.dominantShare * 100.0);
    } else {
      std::printf("FAIL %s: %s\n", path.c_str(), why.c_str());
      ++failures;
    }
  }
  if (!summaryPath.empty() && !CheckSummary(summaryPath, maxDrawCalls)) ++failures;
  // The summary counts as one check beside the images: three images and a summary make 4, so one
  // failure prints 3 passed.
  const int total = static_cast<int>(images.size()) + (summaryPath.empty() ? 0 : 1);
  std::printf("render-check: %d passed, %d failed\n", total - failures, failures);
  return failures == 0 ? 0 : 1;
}
