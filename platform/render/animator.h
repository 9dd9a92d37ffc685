// Animator: named bool and trigger parameters that drive an object's animations, and the
// animation events that call an operation by name. Headless runs keep the parameters as state.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  /// A trigger stays set until an animation consumes it (ConsumeTrigger) or it is reset.
  void SetTrigger(const std::string& name) {
    triggers_[name] = true;
    fired_.push_back(name);
  }
  void ResetTrigger(const std::string& name) { triggers_[name] = false; }
  bool ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
  }
  /// Every trigger fired so far, in order (for tests and the drawing backend's playback).
  const std::vector<std::string>& firedTriggers() const { return fired_; }

 private:
  std::unordered_map<std::string, bool> bools_;
  std::unordered_map<std::string, bool> triggers_;
  std::vector<std::string> fired_;
};

}  // namespace platform
