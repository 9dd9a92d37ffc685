// Quorvane stand-in: records each event in memory and appends it to "analytics.jsonl" (on a web
// page: writes it to the console).
#include "publisher/quorvane.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/storage/storage.h"

namespace {

constexpr const char* kAnalyticsFileName = "analytics.jsonl";

// Now as ISO-8601 UTC with milliseconds, e.g. "2024-05-01T12:34:56.789Z".
std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
  const std::time_t seconds =
      static_cast<std::time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
  const int millis = static_cast<int>(sinceEpoch.count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];  // roomy enough that the compiler sees no truncation
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

std::string EventLine(const AnalyticsEvent& event) {
  nlohmann::ordered_json line;
  line["time"] = UtcTimestamp();
  line["operation"] = event.operation;
  if (!event.type.empty()) line["type"] = event.type;
  if (event.level != 0) line["level"] = event.level;
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const auto& [key, value] : event.parameters.Entries()) parameters[key] = value;
  line["parameters"] = std::move(parameters);
  // Replace invalid UTF-8 (say, in a picture's name) instead of throwing.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string Quorvane::FilePath() {
  return platform::DataFolder() + "/" + kAnalyticsFileName;
}

AnalyticsRecorder& Quorvane::Analytics() {
  static AnalyticsRecorder recorder;
  return recorder;
}

void Quorvane::LevelStarted(int level, const Params& params) {
  Send("LevelStarted", "", level, params);
}

void Quorvane::LevelCompleted(int level, const Params& params) {
  Send("LevelCompleted", "", level, params);
}

void Quorvane::Event(const std::string& type, int level, const Params& params) {
  Send("Event", type, level, params);
}

void Quorvane::CustomEvent(const std::string& type, int level, const Params& params) {
  Send("CustomEvent", type, level, params);
}

void Quorvane::Send(const char* operation, const std::string& type, int level,
                    const Params& params) noexcept {
  try {
    AnalyticsEvent event{operation, type, level, params};
    const std::string line = EventLine(event);
    Analytics().Record(std::move(event));
#ifdef __EMSCRIPTEN__
    // A page keeps no file of its own: each line goes to the browser's console, and the event
    // stays in memory with the recorder.
    std::fputs(("Analytics: " + line).c_str(), stdout);
    std::fflush(stdout);
#else
    const std::string path = FilePath();
    if (!platform::files::AppendText(path, line)) {
      platform::LogError("Analytics: cannot append to " + path);
    }
#endif
  } catch (const std::exception& e) {
    platform::LogError(std::string("Analytics: event not sent: ") + e.what());
  } catch (...) {
    platform::LogError("Analytics: event not sent");
  }
}
