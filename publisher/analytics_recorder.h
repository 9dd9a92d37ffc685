// AnalyticsRecorder: the stand-in SDK's in-memory copy of every event sent, for tests and tools.
#pragma once

#include <string>
#include <vector>

#include "publisher/params.h"

/// One event as the game sent it.
struct AnalyticsEvent {
  std::string operation;  ///< "LevelStarted", "LevelCompleted", "Event" or "CustomEvent"
  std::string type;       ///< event name; empty for LevelStarted and LevelCompleted
  int level = 0;          ///< the player's level; 0 means the event carries none
  Params parameters;      ///< empty when sent without parameters
};

/// Records events in the order they were sent. Unbounded: the game sends a few per level.
class AnalyticsRecorder {
 public:
  void Record(AnalyticsEvent event) { events_.push_back(std::move(event)); }
  const std::vector<AnalyticsEvent>& Events() const { return events_; }
  void Clear() { events_.clear(); }

 private:
  std::vector<AnalyticsEvent> events_;
};
