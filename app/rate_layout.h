// The rating prompt's objects: a persistent screen-space canvas with the dimmed backdrop, the
// card with its question and five star buttons, and the card's closing animation.
#pragma once

namespace platform {
class World;
}

namespace app {

/// Drawing order of the rating prompt: above the persistent interface (100), below the
/// simulated ad card (1000).
inline constexpr int kRatePromptOrder = 300;

/// Creates the prompt's root with its RateScreen, the panel hidden until ShowReview. While one
/// is live a second call builds nothing more (the new root removes itself).
void BuildRateScreen(platform::World& world);

}  // namespace app
