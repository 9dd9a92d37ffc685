// Haptics: the switch and readiness state, the record, and the hand-off to the output.
#include "platform/haptics.h"

#include <algorithm>

namespace platform {

namespace {

// Plays haptic calls through one process-wide state and records them in order. Presets and
// emphasis count as felt when both flags are set, reach the output if there is one, and are then
// recorded; felt therefore does not tell whether an output was present. Switching, releasing and
// initialising change the flags that later calls are judged by.
struct HapticState {
  bool enabled = true;
  bool initialized = true;
  std::unique_ptr<HapticOutput> output;
  std::deque<HapticEvent> events;

  void Record(const HapticEvent& event) {
    // Making room first keeps the record within the limit.
    if (events.size() >= Haptics::kRecordLimit) events.pop_front();
    events.push_back(event);
  }
  bool Ready() const { return enabled && initialized; }
};

HapticState& HapticsState() {
  static HapticState state;
  return state;
}

}  // namespace

void Haptics::PlayPreset(HapticPreset preset) {
  HapticState& s = HapticsState();
  HapticEvent event;
  event.kind = HapticEvent::Kind::Preset;
  event.preset = preset;
  event.felt = s.Ready();
  if (event.felt && s.output) s.output->PlayPreset(preset);
  s.Record(event);
}

void Haptics::Emphasis(float intensity, float sharpness) {
  HapticState& s = HapticsState();
  HapticEvent event;
  event.kind = HapticEvent::Kind::Emphasis;
  // The clamped values are both played and recorded: 1.7 becomes 1.0.
  event.intensity = std::clamp(intensity, 0.0f, 1.0f);
  event.sharpness = std::clamp(sharpness, 0.0f, 1.0f);
  event.felt = s.Ready();
  if (event.felt && s.output) s.output->PlayEmphasis(event.intensity, event.sharpness);
  s.Record(event);
}

void Haptics::SetHapticsEnabled(bool enabled) {
  HapticState& s = HapticsState();
  s.enabled = enabled;
  HapticEvent event;
  event.kind = HapticEvent::Kind::SetEnabled;
  event.enabled = enabled;
  s.Record(event);
}

bool Haptics::HapticsEnabled() {
  return HapticsState().enabled;
}

void Haptics::Release() {
  HapticState& s = HapticsState();
  // A repeated Release is recorded but not forwarded, as the flag is already down; Initialize
  // mirrors this.
  if (s.initialized && s.output) s.output->Release();
  s.initialized = false;
  HapticEvent event;
  event.kind = HapticEvent::Kind::Release;
  s.Record(event);
}

void Haptics::Initialize() {
  HapticState& s = HapticsState();
  if (!s.initialized && s.output) s.output->Initialize();
  s.initialized = true;
  HapticEvent event;
  event.kind = HapticEvent::Kind::Initialize;
  s.Record(event);
}

bool Haptics::IsInitialized() {
  return HapticsState().initialized;
}

void Haptics::SetOutput(std::unique_ptr<HapticOutput> output) {
  // The previous output is destroyed here without a Release call, and the new one gets no
  // Initialize call.
  HapticsState().output = std::move(output);
}

const std::deque<HapticEvent>& Haptics::Events() {
  return HapticsState().events;
}

// Counts within the kept record, so felt events dropped at the limit no longer count.
int Haptics::FeltCount() {
  const auto& events = HapticsState().events;
  return static_cast<int>(
      std::count_if(events.begin(), events.end(), [](const HapticEvent& e) { return e.felt; }));
}

void Haptics::ResetForTesting() {
  HapticState& s = HapticsState();
  s.enabled = true;
  s.initialized = true;
  s.output.reset();
  s.events.clear();
}

}  // namespace platform
