// Plain log lines at info or error level on stderr, and the capture that tests read them from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// Writes "[info] <text>" / "[error] <text>" as one line on stderr. Safe from any thread.
void LogInfo(std::string_view text);
void LogError(std::string_view text);

// Whether info lines reach stderr (captures record them either way). On by default; the game and
// its tools show them only with --verbose, so a player's terminal shows what helps: errors.
void ShowInfoLines(bool shown);
bool InfoLinesShown();

// While a LogCapture lives, every line is also recorded in it; nested captures each record.
// A capture made with echo == false (the default) keeps lines off stderr: while any silent
// capture lives, nothing reaches stderr. Lines from worker threads are recorded too; read
// Lines() only once those threads are done logging.
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const;
  bool Contains(std::string_view fragment) const;  // any line containing fragment
  bool Contains(LogLevel level, std::string_view fragment) const;
  void Clear();

 private:
  friend struct LogRegistry;  // appends lines under its lock
  bool echo_;
  std::vector<LogLine> lines_;
};

}  // namespace platform
