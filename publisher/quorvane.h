// Quorvane: the publisher SDK's analytics entry points, as the game calls them.
// This stand-in appends each event as one JSON line to "analytics.jsonl" in the data folder.
#pragma once

#include <string>

#include "publisher/analytics_recorder.h"
#include "publisher/params.h"
#include "publisher/remote_config.h"

/// The publisher's analytics client. Every operation is fire-and-forget: it never throws towards
/// the game, and a failure to write is logged once per event as an error line. Main thread only.
///
/// Line format (keys in this order, parameters in the order they were set):
///   {"time":"2024-05-01T12:34:56.789Z","operation":"Event","type":"Map_Started","level":1,
///    "parameters":{"Level_Id":"Cat"}}
/// "type" is absent for LevelStarted/LevelCompleted, "level" is absent when it is 0, and
/// "parameters" is always present ({} when none were given).
class Quorvane {
 public:
  using RemoteConfig = ::RemoteConfig;  // the SDK's remote configuration, Quorvane::RemoteConfig
  using Params = ::Params;

  static void LevelStarted(int level, const Params& params = Params());
  static void LevelCompleted(int level, const Params& params = Params());
  static void Event(const std::string& type, int level, const Params& params = Params());
  static void CustomEvent(const std::string& type, int level, const Params& params = Params());

  /// The in-memory record of every event sent in this process.
  static AnalyticsRecorder& Analytics();

  /// "analytics.jsonl" in the current data folder.
  static std::string FilePath();

 private:
  static void Send(const char* operation, const std::string& type, int level,
                   const Params& params) noexcept;
};
