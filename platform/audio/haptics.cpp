// Haptics: the switch and readiness state, the record, the hand-off to the output, and the
// rumble patterns that gamepads play.
#include "platform/audio/haptics.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Holds one process-wide haptic state and turns presets and taps into timed motor steps. A play
// call first works out whether it is felt, passes it to the output only if so and an output is
// set, then logs it either way. The rumble half touches none of that state: patterns are built as
// lists of steps, which can be flattened to on/off times or handed out by a sequencer as the
// caller's clock advances.
struct HapticState {
  bool enabled = true;
  bool initialized = true;
  std::unique_ptr<HapticOutput> output;
  std::deque<HapticEvent> events;

  void Record(const HapticEvent& event) {
    // Makes room before adding, so the log never exceeds the limit and loses its oldest entry
    // first.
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
  // Felt depends on the two flags alone, so a play with no output set still counts as felt.
  event.felt = s.Ready();
  if (event.felt && s.output) s.output->PlayPreset(preset);
  s.Record(event);
}

void Haptics::Emphasis(float intensity, float sharpness) {
  HapticState& s = HapticsState();
  HapticEvent event;
  event.kind = HapticEvent::Kind::Emphasis;
  event.intensity = std::clamp(intensity, 0.0f, 1.0f);
  event.sharpness = std::clamp(sharpness, 0.0f, 1.0f);
  event.felt = s.Ready();
  if (event.felt && s.output) s.output->PlayEmphasis(event.intensity, event.sharpness);
  s.Record(event);
}

void Haptics::SetHapticsEnabled(bool enabled) {
  HapticState& s = HapticsState();
  // Changes the gate only: the output is not told, and switching on while released still leaves
  // plays unfelt.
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
  // Tested before the flag changes, so a repeated release is logged but reaches the output once.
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

void Haptics::Update() {
  HapticState& s = HapticsState();
  // Runs even while switched off or released.
  if (s.output) s.output->Update();
}

void Haptics::SetOutput(std::unique_ptr<HapticOutput> output) {
  HapticsState().output = std::move(output);
}

const std::deque<HapticEvent>& Haptics::Events() {
  // This is the live log, not a copy: the next recorded call changes it and invalidates iterators.
  return HapticsState().events;
}

int Haptics::FeltCount() {
  const auto& events = HapticsState().events;
  // Counts only events still in the log; those pushed out by the limit are gone from the total.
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

namespace platform {

// ---- Rumble patterns ------------------------------------------------------------------------

RumblePattern RumblePattern::ForPreset(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::LightImpact:
      return {{{0.2f, 0.55f, 35}}};
    case HapticPreset::Success:
      return {{{0.3f, 0.75f, 45}, {0.0f, 0.0f, 70}, {0.4f, 1.0f, 60}}};
    case HapticPreset::Failure:
      return {{{0.85f, 0.15f, 280}}};
  }
  return {};
}

RumblePattern RumblePattern::ForEmphasis(float intensity, float sharpness) {
  const float strength = std::clamp(intensity, 0.0f, 1.0f);
  const float crisp = std::clamp(sharpness, 0.0f, 1.0f);
  if (strength <= 0.0f) return {};
  // A dull tap rests on the heavy motor and lasts a little longer; a sharp one is a short
  // tick of the light motor.
  RumbleStep tap;
  tap.low = strength * 0.6f * (1.0f - crisp);
  tap.high = strength * (0.3f + 0.7f * crisp);
  // Sharpness 0 gives 50 ms and sharpness 1 gives 20 ms. At intensity 1 the motors go from low
  // 0.6, high 0.3 to low 0, high 1.
  tap.milliseconds = static_cast<int>(std::lround(20.0f + 30.0f * (1.0f - crisp)));
  return {{tap}};
}

int RumblePattern::milliseconds() const {
  int total = 0;
  for (const RumbleStep& step : steps) total += std::max(step.milliseconds, 0);
  return total;
}

std::vector<int> RumblePattern::OnOffMilliseconds() const {
  std::vector<int> times;
  bool on = false;  // what the last entry of `times` is
  for (const RumbleStep& step : steps) {
    // Skipped before any comparison, so an empty step cannot split two neighbours of the same
    // kind.
    if (step.milliseconds <= 0) continue;
    const bool running = step.low > 0.0f || step.high > 0.0f;
    if (!times.empty() && running == on) {
      times.back() += step.milliseconds;
      continue;
    }
    // A 100 ms pause followed by a 50 ms tap becomes 0, 100, 50.
    if (times.empty() && !running) times.push_back(0);  // the list starts with on time
    times.push_back(step.milliseconds);
    on = running;
  }
  if (!times.empty() && !on) times.pop_back();  // a pause at the end vibrates nothing
  // A pattern of pauses alone has shrunk to its leading 0 by now.
  if (times.size() == 1 && times[0] == 0) times.clear();
  return times;
}

void RumbleSequencer::Start(RumblePattern pattern, std::uint64_t nowMs) {
  pattern_ = std::move(pattern);
  startMs_ = nowMs;
  sent_ = -1;
}

std::optional<RumbleStep> RumbleSequencer::Advance(std::uint64_t nowMs) {
  // The start check also keeps the unsigned subtraction below from wrapping.
  if (pattern_.steps.empty() || nowMs < startMs_) return std::nullopt;
  const std::uint64_t elapsed = nowMs - startMs_;
  std::uint64_t begin = 0;
  for (int i = 0; i < static_cast<int>(pattern_.steps.size()); ++i) {
    const RumbleStep& step = pattern_.steps[static_cast<size_t>(i)];
    const std::uint64_t end = begin + static_cast<std::uint64_t>(std::max(step.milliseconds, 0));
    if (elapsed < end) {
      // This step was already handed out, and its motor command is still running.
      if (i <= sent_) return std::nullopt;
      sent_ = i;
      RumbleStep now = step;
      // With Success started at 1000, a call at 1050 skips the first tap (over at 45) and returns
      // the pause, which ends at 115, with 65 ms left.
      now.milliseconds = static_cast<int>(end - elapsed);
      return now;
    }
    begin = end;
  }
  return std::nullopt;
}

bool RumbleSequencer::Playing(std::uint64_t nowMs) const {
  return !pattern_.steps.empty() && nowMs >= startMs_ &&
         nowMs - startMs_ < static_cast<std::uint64_t>(pattern_.milliseconds());
}

}  // namespace platform
