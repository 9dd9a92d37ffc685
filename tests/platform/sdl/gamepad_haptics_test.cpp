// Gamepad haptics against SDL's virtual controllers: which pad is taken, what each haptic call
// sends to its motors, the player's switch, release, and pads that come and go.
#include "platform/sdl/gamepad_haptics.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/haptics.h"

namespace {

using platform::HapticPreset;
using platform::Haptics;
using platform::RumblePattern;
using platform::sdl::GamepadHaptics;

// Plays haptics on virtual SDL pads whose rumble callback records each motor command, so levels
// can be read back without hardware. The fixture brings up SDL's controller support before a pad
// is attached and resets the shared haptics facility before and after a test. A play call sends
// its first step at once; later steps and pad changes are picked up by repeated Update calls,
// which FramesUntil makes. Expected levels are computed from the same RumblePattern values and
// scaled to SDL's 16-bit range.
struct MotorCommand {
  Uint16 low;
  Uint16 high;
};

// A pad plugged into SDL's virtual joystick driver that keeps what its motors were told.
class VirtualPad {
 public:
  explicit VirtualPad(bool rumbles, const char* name = "Test Pad") {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    // SDL hands this pointer back to OnRumble, so the pad must stay at one address while attached;
    // that is why copying is deleted.
    desc.userdata = this;
    // Without a callback SDL reports that the pad cannot rumble, which makes it the silent kind.
    if (rumbles) desc.Rumble = &VirtualPad::OnRumble;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    SDL_PumpEvents();
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool plugged() const { return index_ >= 0; }
  void Unplug() {
    // A test may unplug early and the destructor unplugs again; index -1 turns the second call, or
    // one after a failed attach, into nothing.
    if (index_ < 0) return;
    SDL_JoystickDetachVirtual(index_);
    index_ = -1;
    SDL_PumpEvents();
  }
  // What made the motors run: commands that stop them are left out.
  std::vector<MotorCommand> Taps() const {
    std::vector<MotorCommand> taps;
    for (const MotorCommand& c : commands)
      if (c.low != 0 || c.high != 0) taps.push_back(c);
    return taps;
  }
  bool StoppedLast() const {
    // A pad that was never sent a command does not count as stopped.
    return !commands.empty() && commands.back().low == 0 && commands.back().high == 0;
  }

  std::vector<MotorCommand> commands;

 private:
  // Static because SDL takes a plain C function pointer; returning 0 reports success to SDL.
  static int OnRumble(void* self, Uint16 low, Uint16 high) {
    static_cast<VirtualPad*>(self)->commands.push_back({low, high});
    return 0;
  }
  int index_ = -1;
};

Uint16 Level(float strength) {
  // Maps 0..1 onto 0..65535, rounding to nearest: 0.5 gives 32767.5 and so 32768. A strength above
  // 1 would wrap round in 16 bits.
  return static_cast<Uint16>(std::lround(strength * 65535.0f));
}

class GamepadHapticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      GTEST_SKIP() << "no SDL game controller support: " << SDL_GetError();
    Haptics::ResetForTesting();
  }
  void TearDown() override {
    // GoogleTest runs this even after SetUp skipped, hence the SDL_WasInit check below. The reset
    // goes first, while the controller subsystem is still up for an output that uses it.
    Haptics::ResetForTesting();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Frames until `done` holds or a few seconds went by (the pattern runs on the real clock).
  template <typename Done>
  void FramesUntil(GamepadHaptics& haptics, Done done) {
    // Running out of time is not a failure here; the caller's own checks after the wait must catch
    // it.
    const Uint64 giveUp = SDL_GetTicks64() + 3000;
    while (!done() && SDL_GetTicks64() < giveUp) {
      SDL_Delay(5);
      // Events are pumped before Update so that it sees pads attached or detached since the last
      // frame.
      SDL_PumpEvents();
      haptics.Update();
    }
  }
};

TEST_F(GamepadHapticsTest, TakesTheFirstPadThatRumbles) {
  // Attached ahead of the rumbling pad, so simply taking the first controller would fail the test.
  VirtualPad silent(false, "Silent Pad");
  VirtualPad rumbling(true);
  ASSERT_TRUE(silent.plugged() && rumbling.plugged());
  GamepadHaptics haptics;
  EXPECT_TRUE(haptics.started());
  EXPECT_TRUE(haptics.connected());
  haptics.PlayPreset(HapticPreset::LightImpact);
  const RumblePattern light = RumblePattern::ForPreset(HapticPreset::LightImpact);
  ASSERT_EQ(rumbling.Taps().size(), 1u);
  EXPECT_EQ(rumbling.Taps()[0].low, Level(light.steps[0].low));
  EXPECT_EQ(rumbling.Taps()[0].high, Level(light.steps[0].high));
}

TEST_F(GamepadHapticsTest, NoPadThatRumblesMeansNothingHappens) {
  VirtualPad silent(false, "Silent Pad");
  GamepadHaptics haptics;
  EXPECT_TRUE(haptics.started());
  EXPECT_FALSE(haptics.connected());
  haptics.PlayPreset(HapticPreset::Success);
  haptics.PlayEmphasis(1.0f, 0.25f);
  haptics.Update();
  haptics.Release();
  haptics.Initialize();
  EXPECT_FALSE(haptics.connected());
}

TEST_F(GamepadHapticsTest, SuccessIsTwoTapsTheSecondStronger) {
  VirtualPad pad(true);
  GamepadHaptics haptics;
  haptics.PlayPreset(HapticPreset::Success);
  // Both conditions are needed: the pad is also stopped in the pause after the first tap, and two
  // taps are already recorded before the final stop arrives.
  FramesUntil(haptics, [&] { return pad.Taps().size() >= 2 && pad.StoppedLast(); });
  const std::vector<MotorCommand> taps = pad.Taps();
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_GT(taps[1].high, taps[0].high);
  ASSERT_GE(pad.commands.size(), 3u);
  EXPECT_EQ(pad.commands[1].low + pad.commands[1].high, 0) << "a pause between the taps";
}

TEST_F(GamepadHapticsTest, TheFacilitysSwitchAndReleaseKeepThePadStill) {
  VirtualPad pad(true);
  auto owned = std::make_unique<GamepadHaptics>();
  // Ownership moves to the facility on the next line; this reference stays usable until the
  // facility lets the output go, at the latest in TearDown.
  GamepadHaptics& haptics = *owned;
  Haptics::SetOutput(std::move(owned));

  Haptics::Emphasis(1.0f, 0.25f);  // the paper pop's defaults
  ASSERT_EQ(pad.Taps().size(), 1u);
  const RumblePattern pop = RumblePattern::ForEmphasis(1.0f, 0.25f);
  EXPECT_EQ(pad.Taps()[0].low, Level(pop.steps[0].low));
  EXPECT_EQ(pad.Taps()[0].high, Level(pop.steps[0].high));

  Haptics::SetHapticsEnabled(false);
  Haptics::PlayPreset(HapticPreset::Failure);
  Haptics::SetHapticsEnabled(true);
  Haptics::Release();
  EXPECT_FALSE(haptics.connected()) << "the pad is let go";
  EXPECT_TRUE(pad.StoppedLast()) << "and its motors stopped";
  Haptics::PlayPreset(HapticPreset::Failure);
  // Still one tap, the pop's: this covers both the preset played while switched off and the one
  // played after the release.
  EXPECT_EQ(pad.Taps().size(), 1u);

  Haptics::Initialize();
  EXPECT_TRUE(haptics.connected());
  Haptics::PlayPreset(HapticPreset::Failure);
  // The test never calls Update, so the count grows only by what PlayPreset sends at once.
  EXPECT_EQ(pad.Taps().size(), 2u);
}

TEST_F(GamepadHapticsTest, PadsPluggedInOrPulledOutDuringPlayAreFollowed) {
  // Built before any pad exists, so the pad can only be found by the Update calls in the wait.
  GamepadHaptics haptics;
  auto pad = std::make_unique<VirtualPad>(true);
  FramesUntil(haptics, [&] { return haptics.connected(); });
  EXPECT_TRUE(haptics.connected()) << "found within a poll";
  pad->Unplug();
  FramesUntil(haptics, [&] { return !haptics.connected(); });
  EXPECT_FALSE(haptics.connected()) << "gone within a poll";
  haptics.PlayPreset(HapticPreset::LightImpact);  // nothing left to rumble: no harm
  // The pad object outlives its unplugging, so its record can still be read.
  EXPECT_TRUE(pad->Taps().empty());
}

}  // namespace
