// EndConfetti: the palette and the burst.
#include "app/end_confetti.h"

#include "game/game_manager.h"
#include "level/pixel_art.h"

namespace app {
namespace {

// Picks the colours of the end-screen confetti and fires the burst. When the component is enabled
// it finds the current level's picture, turns its colour classes into a palette, hands that to the
// particle system and emits.
constexpr platform::Color kConfettiGold{1.0f, 0.80f, 0.22f, 1.0f};

const std::vector<platform::Color>& FestiveColours() {
  static const std::vector<platform::Color> colours = {{0.98f, 0.36f, 0.42f, 1.0f},
                                                       {1.00f, 0.78f, 0.20f, 1.0f},
                                                       {0.30f, 0.78f, 0.48f, 1.0f},
                                                       {0.30f, 0.62f, 0.98f, 1.0f},
                                                       {0.70f, 0.45f, 0.95f, 1.0f}};
  return colours;
}

}  // namespace

std::vector<platform::Color> EndConfetti::Palette(const PixelArt* art) {
  std::vector<platform::Color> out;
  if (art)
    for (const auto& colour : art->ColorClasses)
      if (colour) out.push_back(glm::vec4(glm::vec3(colour->Color), 1.0f));
  // A null picture leaves the list empty and ends here too. A picture with two colours passes and
  // yields four entries.
  if (out.size() < 2) return FestiveColours();
  // A glint of gold and white among them: a picture of close shades still sparkles.
  out.push_back(kConfettiGold);
  out.push_back(platform::kWhite);
  return out;
}

void EndConfetti::OnEnable() {
  platform::ParticleSystem* system = particles.get();
  if (!system) return;
  GameManager* gm = GameManager::instance.get();
  const PixelArt* art = gm && gm->CurrentLevel ? gm->CurrentLevel->CurrentPixelart.get() : nullptr;
  system->palette = Palette(art);
  // Emit comes after the palette is set, so the burst starts with this picture's colours.
  system->Emit(burst);
}

}  // namespace app
