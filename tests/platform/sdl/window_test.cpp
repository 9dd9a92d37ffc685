// The desktop window's events that tell the host the player may be leaving (closed, hidden,
// minimised, focus lost, the app sent to the background): the host saves there.
#include "platform/sdl/window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "support/hidden_window.h"

namespace {

using platform::sdl::Window;

// A hidden window drawn off screen; skipped where no GL context can be had.
class WindowLeaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!OpenHiddenWindow(window, error)) GTEST_SKIP() << "no window: " << error;
    window.onLeave = [this] { ++leaves; };
    window.PumpEvents(world);  // whatever opening the window queued
    leaves = 0;
  }

  void PushWindowEvent(Uint8 which) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    SDL_PushEvent(&event);
  }
  void PushAppEvent(Uint32 type) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    SDL_PushEvent(&event);
  }

  platform::World world;
  Window window;
  int leaves = 0;
};

TEST_F(WindowLeaveTest, EachWayOfLeavingCallsTheHostOncePerPump) {
  struct Case {
    const char* name;
    std::vector<Uint8> windowEvents;
    std::vector<Uint32> appEvents;
    int expected;
    bool open;
  };
  const Case cases[] = {
      {"focus lost", {SDL_WINDOWEVENT_FOCUS_LOST}, {}, 1, true},
      {"minimised", {SDL_WINDOWEVENT_MINIMIZED}, {}, 1, true},
      {"hidden", {SDL_WINDOWEVENT_HIDDEN}, {}, 1, true},
      {"to the background", {}, {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}, 1, true},
      {"focus lost and minimised together",
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED},
       {},
       1,
       true},
      {"resized only", {SDL_WINDOWEVENT_RESIZED}, {}, 0, true},
      {"closed", {SDL_WINDOWEVENT_CLOSE}, {}, 1, false},
      {"quit", {}, {SDL_QUIT}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    leaves = 0;
    for (Uint8 e : c.windowEvents) PushWindowEvent(e);
    for (Uint32 e : c.appEvents) PushAppEvent(e);
    EXPECT_EQ(window.PumpEvents(world), c.open);
    EXPECT_EQ(leaves, c.expected);
  }
}

}  // namespace
