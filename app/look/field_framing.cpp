// FieldFraming: the follow camera's distance from the field's width, and its watched point held
// where the view's edges stay on the field.
#include "app/look/field_framing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "player/printer.h"

namespace app {
namespace {

// Half of a printer's and a recycler's footprint: the field holds them to their edges.
constexpr float kFramingPrinterHalf = 1.1f;
constexpr float kFramingRecyclerHalf = 1.25f;
// Below this angle under the horizon a ray is taken to miss the floor.
constexpr float kFramingGrazing = 0.02f;
// Room kept beside the character at the view's sides, world units.
constexpr float kFramingBodyWidth = 1.0f;

// Where on the floor (its z) a ray through view height `ndcY` (-1 bottom, 1 top) lands, relative
// to the watched point, for a camera `distance` away at elevation `elevation` (radians) with
// tan(half the vertical field of view) `tanHalf`. Infinity when the ray misses the floor.
float FramingFloorReach(float ndcY, float elevation, float tanHalf, float distance) {
  const float below = elevation - std::atan(ndcY * tanHalf);
  if (below <= kFramingGrazing) return -std::numeric_limits<float>::infinity();
  const float height = distance * std::sin(elevation);
  const float back = distance * std::cos(elevation);
  return back - height * std::cos(below) / std::sin(below);
}

// lo..hi as given, or their middle when the range is empty.
void FramingSettle(float& lo, float& hi) {
  if (lo > hi) lo = hi = 0.5f * (lo + hi);
}

}  // namespace

float FieldFraming::DistanceFor(float width, float fieldOfView, float aspect) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  // The floor seen at fitRow lies nearer than the watched point: its view depth over the
  // distance, from the ray's angle off the view axis and its angle under the horizon.
  const float offAxis = std::atan(std::clamp(fitRow, -1.0f, 1.0f) * tanHalf);
  const float below = std::clamp(Elevation() - offAxis, kFramingGrazing, 3.1f);
  const float depth = std::sin(Elevation()) * std::cos(offAxis) / std::sin(below);
  const float across = 2.0f * tanHalf * std::max(aspect, 1e-3f) * std::max(depth, 0.1f);
  const float fit = std::min(width, maxFitWidth) + 2.0f * margin;
  return std::clamp(fit / across, minDistance, std::max(minDistance, maxDistance));
}

glm::vec3 FieldFraming::Toward() const {
  return glm::length(offsetDirection) > 1e-5f ? glm::normalize(offsetDirection)
                                              : glm::vec3(0.0f, 1.0f, 0.0f);
}

float FieldFraming::Elevation() const {
  const glm::vec3 toward = Toward();
  return std::atan2(toward.y, std::max(toward.z, 1e-4f));
}

float FieldFraming::HalfWidthNearer(float nearer, float distance, float fieldOfView,
                                    float aspect) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float depth = distance - nearer * std::cos(Elevation());
  return depth * tanHalf * aspect - kFramingBodyWidth;
}

float FieldFraming::HudFraction(float aspect) const {
  // The band is laid out on a 720-wide reference screen: 720 / aspect reference pixels high.
  return std::clamp(hudHeight * std::max(aspect, 1e-3f) / 720.0f, 0.0f, 0.5f);
}

FieldFraming::Range FieldFraming::RangeFor(const platform::Bounds& field,
                                           const platform::Bounds& picture, float distance,
                                           float fieldOfView, float aspect) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float elevation = Elevation();
  const glm::vec3 lo = field.min();
  const glm::vec3 hi = field.max();
  Range range;
  // Across: the view's half width at the watched point's depth stays on the field.
  const float halfWidth = distance * tanHalf * aspect;
  range.lo.x = lo.x - margin + halfWidth;
  range.hi.x = hi.x + margin - halfWidth;
  FramingSettle(range.lo.x, range.hi.x);
  // A picture narrower than the view stays whole in it (the field may reach past its sides).
  const float wholeLo = picture.max().x - halfWidth;
  const float wholeHi = picture.min().x + halfWidth;
  if (wholeLo <= wholeHi) {
    range.lo.x = std::clamp(range.lo.x, wholeLo, wholeHi);
    range.hi.x = std::clamp(range.hi.x, wholeLo, wholeHi);
  }
  // Along: the line under the heads-up area reaches no farther than the top edge (−z), the
  // screen's bottom no nearer than the front edge (+z).
  const float hudLine = 1.0f - 2.0f * HudFraction(aspect);
  const float far = FramingFloorReach(hudLine, elevation, tanHalf, distance);
  const float near = FramingFloorReach(-1.0f, elevation, tanHalf, distance);
  range.lo.y = std::isfinite(far) ? lo.z - margin - far : -std::numeric_limits<float>::max();
  range.hi.y = hi.z + margin - near;
  if (std::isfinite(far)) FramingSettle(range.lo.y, range.hi.y);
  return range;
}

platform::Bounds FieldFraming::PictureOf(const PixelArt& art) {
  platform::Bounds picture = art.ImageBound;
  picture.Expand(glm::vec3(1.0f, 0.0f, 1.0f));  // cell centres to the cells' outer edges
  return picture;
}

platform::Bounds FieldFraming::FieldOf(const PixelArt& art) {
  platform::Bounds field = PictureOf(art);
  auto take = [&field](const glm::vec3& at, float half) {
    field.Encapsulate(at - glm::vec3(half, 0.0f, half));
    field.Encapsulate(at + glm::vec3(half, 0.0f, half));
  };
  for (const auto& colour : art.ColorClasses)
    if (colour->Printer) take(colour->Printer->transform().position(), kFramingPrinterHalf);
  if (GameManager* gm = GameManager::instance.get()) {
    if (gm->Recycler1) take(gm->Recycler1->transform().position(), kFramingRecyclerHalf);
    if (gm->Recycler2) take(gm->Recycler2->transform().position(), kFramingRecyclerHalf);
    if (gm->UpgradeStation) take(gm->UpgradeStation->transform().position(), kFramingRecyclerHalf);
  }
  return field;
}

void FieldFraming::Update() {
  if (!Target) return;
  glm::vec3 goal = Target->transform().position();
  GameManager* gm = GameManager::instance.get();
  PixelArt* art = gm && gm->CurrentLevel ? gm->CurrentLevel->CurrentPixelart.get() : nullptr;
  platform::VirtualCamera* follow = Camera.get();
  if (art && follow && !art->tiles().empty()) {
    const platform::Camera* main = platform::Camera::Main(world());
    const float aspect = main ? main->aspect() : fallbackAspect;
    const platform::Bounds field = FieldOf(*art);
    const platform::Bounds picture = PictureOf(*art);
    distance_ = DistanceFor(picture.size().x, follow->fieldOfView, aspect);
    range_ = RangeFor(field, picture, distance_, follow->fieldOfView, aspect);
    goal.x = std::clamp(goal.x, range_.lo.x, range_.hi.x);
    goal.z = std::clamp(goal.z, range_.lo.y, range_.hi.y);
    // The character stays in view across, where the rows near the screen's bottom see less.
    if (Character) {
      const glm::vec3 at = Character->transform().position();
      const float half = HalfWidthNearer(at.z - goal.z, distance_, follow->fieldOfView, aspect);
      if (half > 0.0f) goal.x = std::clamp(goal.x, at.x - half, at.x + half);
    }
    follow->followOffset = Toward() * distance_;
  }
  transform().SetPosition(goal);
}

}  // namespace app
