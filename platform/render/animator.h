// Animator: named bool and trigger parameters that drive an object's animations, small timed
// clips played by a trigger of their name, and the animation events of a clip, which call the
// handlers registered for the event's name. Headless runs keep the parameters as state and play
// the clips as they would on screen.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"

namespace platform {

/// A timed clip: tracks that drive an object's local scale or any float (an opacity, say)
/// through keyframes, linearly between keys, and events at given times. Before the first key a
/// track holds the first key's value, after the last key the last one's.
struct AnimationClip {
  struct ScaleKey {
    float time = 0.0f;
    glm::vec3 scale{1.0f};
  };
  struct FloatKey {
    float time = 0.0f;
    float value = 0.0f;
  };
  /// Drives `target`'s local scale; skipped once the target is destroyed.
  struct ScaleTrack {
    Ref<GameObject> target;
    std::vector<ScaleKey> keys;  ///< in time order
  };
  /// Hands the sampled value to `apply` while `target` lives (the object `apply` writes to).
  struct FloatTrack {
    Ref<Object> target;
    std::function<void(float)> apply;
    std::vector<FloatKey> keys;  ///< in time order
  };
  struct Event {
    float time = 0.0f;  ///< within [0, duration]
    std::string name;
  };

  std::string name;       ///< the trigger that plays it
  float duration = 0.0f;  ///< seconds of scaled time; 0 plays the whole clip in one frame
  std::vector<ScaleTrack> scaleTracks;
  std::vector<FloatTrack> floatTracks;
  std::vector<Event> events;  ///< in time order

  AnimationClip() = default;
  AnimationClip(std::string clipName, float seconds);

  /// Adds a scale track (keys are put in time order).
  AnimationClip& Scale(Transform& target, std::vector<ScaleKey> keys);
  /// Adds a float track writing through `apply` while `target` lives.
  AnimationClip& Float(Object& target, std::function<void(float)> apply,
                       std::vector<FloatKey> keys);
  /// Adds an event; its time is kept within the clip.
  AnimationClip& AddEvent(float time, std::string eventName);

  /// A track's value at `time`.
  static glm::vec3 Sample(const std::vector<ScaleKey>& keys, float time);
  static float Sample(const std::vector<FloatKey>& keys, float time);
};

class Animator : public Component {
 public:
  using EventHandler = std::function<void()>;

  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  /// A trigger with a clip of its name plays that clip from its start (again, when it was
  /// playing already: one clip plays at a time). Any other trigger stays set until an animation
  /// consumes it (ConsumeTrigger) or it is reset.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name) { triggers_[name] = false; }
  bool ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
  }
  /// Every trigger fired so far, in order (for tests and the drawing backend's playback).
  const std::vector<std::string>& firedTriggers() const { return fired_; }
  /// Forgets the triggers fired so far (an object put back to be used again).
  void ClearFiredTriggers() { fired_.clear(); }

  /// Adds a clip, replacing one of the same name (which stops when it was playing).
  void AddClip(AnimationClip clip);
  const AnimationClip* FindClip(const std::string& name) const;
  /// Calls `handler` each time an event of this name passes in a playing clip.
  void AddEventHandler(const std::string& eventName, EventHandler handler);

  /// True while a clip plays (the named one, when a name is given).
  bool IsPlaying(const std::string& clip = {}) const;
  /// Seconds into the playing clip.
  float clipTime() const { return time_; }

  /// Advances the playing clip by the frame's scaled time, applies its tracks and calls the
  /// handlers of the events passed since the last frame, each once per play and in time order
  /// (all of them in one frame when a long frame passes several). The clip ends at its end.
  void Update() override;

 private:
  void Apply(const AnimationClip& clip, float time);
  void Fire(const std::string& eventName);

  std::unordered_map<std::string, bool> bools_;
  std::unordered_map<std::string, bool> triggers_;
  std::vector<std::string> fired_;
  std::vector<AnimationClip> clips_;
  std::unordered_map<std::string, std::vector<EventHandler>> handlers_;
  std::string playing_;     // the playing clip's name; empty when none plays
  float time_ = 0.0f;       // seconds into it
  size_t nextEvent_ = 0;    // its first event not yet fired
  unsigned long play_ = 0;  // counts plays, so a handler that replays or stops is noticed
};

}  // namespace platform
