// Log output and the registry of live captures.
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

// Sends log lines to stderr and copies them into the live captures. Both log functions go through
// Write on one shared registry, whose mutex guards the capture list, the recording of lines and
// the info switch. A capture joins the list when built and leaves it when destroyed.
struct LogRegistry {
  std::mutex mutex;
  std::vector<LogCapture*> captures;
  bool infoShown = true;

  void Write(LogLevel level, std::string_view text) {
    // The mutex is not recursive, so nothing called while it is held may log.
    std::lock_guard<std::mutex> lock(mutex);
    bool echo = true;
    for (LogCapture* capture : captures) {
      capture->lines_.push_back(LogLine{level, std::string(text)});
      // One silent capture turns the echo off, but the loop goes on so that the others still
      // record the line.
      echo = echo && capture->echo_;
    }
    if (!echo || (level == LogLevel::Info && !infoShown)) return;
    // Built whole first, so prefix, text and newline go out in a single write.
    std::string line = level == LogLevel::Info ? "[info] " : "[error] ";
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
};

namespace {

// Never destroyed: worker threads and static destructors may still log during exit.
LogRegistry& LogState() {
  // Initialising a function-local static is thread-safe, so the first lines may come from several
  // threads at once.
  static LogRegistry* state = new LogRegistry();
  return *state;
}

}  // namespace

void LogInfo(std::string_view text) {
  LogState().Write(LogLevel::Info, text);
}
void LogError(std::string_view text) {
  LogState().Write(LogLevel::Error, text);
}

void ShowInfoLines(bool shown) {
  LogRegistry& state = LogState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.infoShown = shown;
}

bool InfoLinesShown() {
  LogRegistry& state = LogState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.infoShown;
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
  LogRegistry& state = LogState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogRegistry& state = LogState();
  // Waits for a Write in progress; once off the list, this capture gets no more lines and its
  // members can go.
  std::lock_guard<std::mutex> lock(state.mutex);
  auto& list = state.captures;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<LogLine>& LogCapture::Lines() const {
  return lines_;
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(LogState().mutex);
  // An empty fragment matches as soon as one line is recorded.
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    return line.text.find(fragment) != std::string::npos;
  });
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(LogState().mutex);
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    return line.level == level && line.text.find(fragment) != std::string::npos;
  });
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(LogState().mutex);
  lines_.clear();
}

}  // namespace platform
