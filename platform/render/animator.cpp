// Animator clips: keyframe sampling, playback by trigger, and events.
#include "platform/render/animator.h"

#include <algorithm>
#include <utility>

#include "platform/core/world.h"

namespace platform {
namespace {

// Stable, so keys sharing a time keep the order they were given in; two such keys make a sudden
// step in the value.
template <class Key>
void AnimatorSortKeys(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The two keys around `time` and how far between them it lies; the value type comes from the
// caller's lerp.
template <class Key, class Value, class Get>
Value AnimatorSample(const std::vector<Key>& keys, float time, Value fallback, Get get) {
  if (keys.empty()) return fallback;
  if (time <= keys.front().time) return get(keys.front());
  if (time >= keys.back().time) return get(keys.back());
  // The two returns above leave a time strictly between the first and last key, so the search
  // finds neither begin nor end and both neighbours exist.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const Key& key) { return t < key.time; });
  const Key& b = *after;
  const Key& a = *(after - 1);
  const float span = b.time - a.time;
  // Keys at 0.2 and 0.6 sampled at 0.3 give 0.25, a quarter of the way from a to b.
  const float f = span > 0.0f ? (time - a.time) / span : 1.0f;
  return get(a) + (get(b) - get(a)) * f;
}

}  // namespace

AnimationClip::AnimationClip(std::string clipName, float seconds)
    : name(std::move(clipName)), duration(std::max(0.0f, seconds)) {}

AnimationClip& AnimationClip::Scale(Transform& target, std::vector<ScaleKey> keys) {
  AnimatorSortKeys(keys);
  scaleTracks.push_back({Ref<GameObject>(target.gameObject()), std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::Float(Object& target, std::function<void(float)> apply,
                                    std::vector<FloatKey> keys) {
  AnimatorSortKeys(keys);
  floatTracks.push_back({Ref<Object>(target), std::move(apply), std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string eventName) {
  // Playback time stops at the duration, so an event placed beyond it would never be reached
  // without the clamp.
  Event event{std::clamp(time, 0.0f, duration), std::move(eventName)};
  // Inserting after events of equal time makes them fire in the order they were added.
  auto at = std::upper_bound(events.begin(), events.end(), event.time,
                             [](float t, const Event& e) { return t < e.time; });
  events.insert(at, std::move(event));
  return *this;
}

glm::vec3 AnimationClip::Sample(const std::vector<ScaleKey>& keys, float time) {
  // A track without keys yields scale 1, leaving its target at natural size.
  return AnimatorSample(keys, time, glm::vec3(1.0f), [](const ScaleKey& k) { return k.scale; });
}

float AnimationClip::Sample(const std::vector<FloatKey>& keys, float time) {
  return AnimatorSample(keys, time, 0.0f, [](const FloatKey& k) { return k.value; });
}

void Animator::SetTrigger(const std::string& name) {
  fired_.push_back(name);
  if (!FindClip(name)) {
    triggers_[name] = true;
    return;
  }
  // The clip takes the trigger: it plays from its start.
  triggers_[name] = false;
  playing_ = name;
  time_ = 0.0f;
  nextEvent_ = 0;
  // The name alone can't show that the same clip was started again from a handler; the new count
  // tells Update to leave its event loop.
  ++play_;
}

void Animator::AddClip(AnimationClip clip) {
  for (AnimationClip& existing : clips_) {
    if (existing.name != clip.name) continue;
    // Stopping also changes the play count, so an Update whose handler replaced the clip doesn't
    // go on to the new clip's events with the old position.
    if (playing_ == clip.name) {
      playing_.clear();
      ++play_;
    }
    existing = std::move(clip);
    return;
  }
  // May move the stored clips, so a pointer from FindClip must not be kept across this call.
  clips_.push_back(std::move(clip));
}

const AnimationClip* Animator::FindClip(const std::string& name) const {
  for (const AnimationClip& clip : clips_)
    if (clip.name == name) return &clip;
  return nullptr;
}

void Animator::AddEventHandler(const std::string& eventName, EventHandler handler) {
  handlers_[eventName].push_back(std::move(handler));
}

bool Animator::IsPlaying(const std::string& clip) const {
  return !playing_.empty() && (clip.empty() || clip == playing_);
}

void Animator::Update() {
  if (playing_.empty()) return;
  const AnimationClip* clip = FindClip(playing_);
  if (!clip) {
    playing_.clear();
    return;
  }
  // Capped so the last frame samples the exact end: 0.95 plus 0.1 in a clip of 1 second gives 1.
  time_ = std::min(time_ + world().time().deltaTime, clip->duration);
  // Tracks go first, so event handlers see the object as this frame leaves it.
  Apply(*clip, time_);
  const unsigned long play = play_;
  const std::string name = playing_;
  while (true) {
    clip = FindClip(name);  // a handler may have added clips
    if (!clip || nextEvent_ >= clip->events.size() || clip->events[nextEvent_].time > time_) break;
    // The name is copied because a handler may replace the clip that owns it. The index advances
    // before the call, so a handler that restarts the clip keeps its reset to 0.
    const std::string event = clip->events[nextEvent_++].name;
    Fire(event);
    if (play_ != play) return;  // a handler played a clip (this one again, or another)
  }
  // Cleared only after the loop, so events at the very end still fire and their handlers still
  // find the clip playing.
  if (clip && time_ >= clip->duration) playing_.clear();
}

void Animator::Apply(const AnimationClip& clip, float time) {
  for (const AnimationClip::ScaleTrack& track : clip.scaleTracks)
    if (GameObject* target = track.target.get())
      target->transform().SetLocalScale(AnimationClip::Sample(track.keys, time));
  for (const AnimationClip::FloatTrack& track : clip.floatTracks)
    if (track.target && track.apply) track.apply(AnimationClip::Sample(track.keys, time));
}

void Animator::Fire(const std::string& eventName) {
  auto it = handlers_.find(eventName);
  if (it == handlers_.end()) return;
  // A handler registered during these calls is first called at the next event of this name.
  const std::vector<EventHandler> handlers = it->second;  // a handler may register more
  for (const EventHandler& handler : handlers)
    if (handler) handler();
}

}  // namespace platform
