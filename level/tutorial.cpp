// Tutorial: starting the guide, the arrow's turn each frame, the guide's cycle over the colours,
// and leaving the level as the guide found it (no locks, no highlights) when it stops.
#include "level/tutorial.h"

#include <algorithm>
#include <cmath>

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "player/printer.h"

namespace {

bool Complete(const PixelArt::ColorClass& colour) {
  return colour.Percantage == 100.0f;
}

int CompletedColours(const PixelArt& art) {
  int count = 0;
  for (const auto& colour : art.ColorClasses) count += Complete(*colour) ? 1 : 0;
  return count;
}

// The unfinished colour with the lowest id, or null when every colour is complete.
PixelArt::ColorClass* FirstUnfinished(const PixelArt& art) {
  PixelArt::ColorClass* first = nullptr;
  for (const auto& colour : art.ColorClasses)
    if (!Complete(*colour) && (!first || colour->id < first->id)) first = colour.get();
  return first;
}

}  // namespace

void Tutorial::StartTutorial() {
  if (platform::ReadStoredInt(platform::Store(), kCompleteKey, 0) == 1) return;
  if (routine_) {
    // A level started again in the same scene: the new guide starts from a clean level.
    StopRoutine(routine_);
    ReleaseLevel();
  }
  gameObject().SetActive(true);
  routine_ = StartRoutine(TutorialRoutine());
}

void Tutorial::OnEnable() {
  if (arrow) arrow->material().color = ArrowColor;
}

void Tutorial::Update() {
  PulseHighlights();
  if (!arrowTranform) return;
  platform::GameObject& arrowObject = *arrowTranform;
  if (!ArrowTarget) {
    if (arrowObject.activeSelf()) arrowObject.SetActive(false);
    return;
  }
  if (!arrowObject.activeSelf()) arrowObject.SetActive(true);
  platform::Transform& pose = arrowObject.transform();
  const glm::vec3 toTarget = ArrowTarget->transform().position() - pose.position();
  if (glm::length(toTarget) < 1e-6f) return;  // on the target: no direction to turn to
  const glm::quat look = platform::LookRotation(toTarget);
  const float blend = std::clamp(world().time().deltaTime * arrowdamping, 0.0f, 1.0f);
  pose.SetRotation(glm::slerp(pose.rotation(), look, blend));
}

void Tutorial::OnDisable() {
  ReleaseLevel();
}

platform::Routine Tutorial::TutorialRoutine() {
  co_await UntilLevelBuilt();
  platform::LogInfo("Tutorial started");
  for (;;) {
    const int cycleFrame = world().time().frameCount;
    PixelArt* art = art_.get();
    if (!art) co_return;
    PixelArt::ColorClass* colour = FirstUnfinished(*art);
    // A picture of a single colour has nothing left to guide to once that colour is done.
    if (CompletedColours(*art) > 1 || !colour) {
      Finish();
      co_return;
    }

    GuideToPrinter(*art, *colour);
    co_await UntilColourDoneOrFull(colour);
    if (!art_) co_return;
    if (colour->Printer) SetHighlight(&colour->Printer->gameObject(), false);

    if (!Complete(*colour)) co_await GuideToColour(colour);
    if (!art_) co_return;
    if (Complete(*colour) && CarriedPapers() > 0) co_await GuideToRecycler();
    if (!art_) co_return;

    // A cycle that waited for nothing (say, a backpack of no capacity) yields the frame rather
    // than spinning.
    if (world().time().frameCount == cycleFrame) co_await NextFrame();
  }
}

platform::Routine Tutorial::GuideToColour(PixelArt::ColorClass* colour) {
  if (!colour->ColorGroupsList.empty()) {
    platform::GameObject& marker = world().CreateObject("TutorialMarker");
    marker.transform().SetPosition(colour->ColorGroupsList.front()->centercalculated);
    marker_ = marker;
    ArrowTarget = marker;
  }
  // Once the character has reached the area the arrow stays hidden for the rest of the cycle.
  bool pointing = static_cast<bool>(marker_);
  while (art_ && CarriedPapers() > 0 && !Complete(*colour)) {
    if (pointing && marker_ && PlayerNear(*marker_)) {
      ArrowTarget.Reset();
      pointing = false;
    }
    co_await NextFrame();
  }
  if (marker_) {
    if (ArrowTarget == marker_) ArrowTarget.Reset();
    world().Destroy(*marker_);
    marker_.Reset();
  }
}

platform::Routine Tutorial::GuideToRecycler() {
  platform::Ref<platform::GameObject> recycler;
  if (GameManager* gm = GameManager::instance.get()) {
    const bool second = platform::random::Range(0, 2) == 1;
    recycler = second ? gm->Recycler2 : gm->Recycler1;
    if (!recycler) recycler = second ? gm->Recycler1 : gm->Recycler2;
  }
  if (recycler) {
    ArrowTarget = recycler;
    SetHighlight(recycler.get(), true);
  }
  co_await UntilEmptyHanded();
  SetHighlight(recycler.get(), false);
  ArrowTarget.Reset();
}

PixelArt* Tutorial::FindLevel() {
  GameManager* gm = GameManager::instance.get();
  PixelArt* art = gm && gm->CurrentLevel ? gm->CurrentLevel->CurrentPixelart.get() : nullptr;
  if (!art || art->ColorClasses.empty()) return nullptr;
  art_ = art;
  return art;
}

void Tutorial::GuideToPrinter(PixelArt& art, PixelArt::ColorClass& colour) {
  for (const auto& each : art.ColorClasses)
    if (each->Printer) each->Printer->Lock = false;
  if (colour.Printer) {
    ArrowTarget = &colour.Printer->gameObject();
    SetHighlight(&colour.Printer->gameObject(), true);
  } else {
    ArrowTarget.Reset();
  }
  for (const auto& each : art.ColorClasses)
    if (each.get() != &colour && each->Printer) each->Printer->Lock = true;
}

void Tutorial::PulseHighlights() {
  // The lit outlines breathe, wider and brighter then back, so the eye finds them.
  const float phase = world().time().time / kHighlightPulseSeconds * 6.2831853f;
  const float swell = 0.5f + 0.5f * std::sin(phase);
  for (const platform::Ref<platform::Outline>& lit : highlights_) {
    platform::Outline* outline = lit.get();
    if (!outline || !outline->enabled()) continue;
    outline->width = kHighlightWidth * (0.75f + 0.5f * swell);
    outline->color = ArrowColor;
    outline->color.a = ArrowColor.a * (0.65f + 0.35f * swell);
  }
}

void Tutorial::SetHighlight(platform::GameObject* object, bool on) {
  if (!object) return;
  platform::Outline* outline = object->GetComponent<platform::Outline>();
  if (!outline) {
    if (!on) return;
    outline = &object->AddComponent<platform::Outline>();
  }
  // Every outline this guide has lit is remembered, also one the scene gave the object, so
  // stopping the guide never leaves a highlight behind.
  if (on && std::none_of(highlights_.begin(), highlights_.end(),
                         [outline](const auto& lit) { return lit.get() == outline; }))
    highlights_.emplace_back(outline);
  outline->color = ArrowColor;
  outline->width = kHighlightWidth;
  outline->SetEnabled(on);
}

void Tutorial::Finish() {
  platform::WriteStoredInt(platform::Store(), kCompleteKey, 1);
  gameObject().SetActive(false);
}

void Tutorial::ReleaseLevel() {
  if (PixelArt* art = art_.get())
    for (const auto& colour : art->ColorClasses)
      if (colour->Printer) colour->Printer->Lock = false;
  for (const auto& outline : highlights_)
    if (outline) outline->SetEnabled(false);
  highlights_.clear();
  if (marker_) world().Destroy(*marker_);
  marker_.Reset();
  ArrowTarget.Reset();
  if (arrowTranform) arrowTranform->SetActive(false);
}

Backpack* Tutorial::PlayerBackpack() const {
  PlayerController* player = PlayerController::Current();
  return player ? player->Backpack.get() : nullptr;
}

size_t Tutorial::CarriedPapers() const {
  Backpack* backpack = PlayerBackpack();
  return backpack ? backpack->PaperTiles.size() : 0;
}

bool Tutorial::BackpackFull() const {
  Backpack* backpack = PlayerBackpack();
  return backpack &&
         static_cast<long long>(backpack->PaperTiles.size()) >= backpack->BackpackCapacity;
}

bool Tutorial::PlayerNear(const platform::GameObject& target) const {
  PlayerController* player = PlayerController::Current();
  return player && glm::distance(player->transform().position(), target.transform().position()) <=
                       kArrivalDistance;
}

// The waits are made here, not in the routines: a lambda written in a routine would live in its
// frame, a type without linkage there.
platform::WaitUntil Tutorial::UntilColourDoneOrFull(PixelArt::ColorClass* colour) {
  return platform::WaitUntil(
      [this, colour] { return !art_ || Complete(*colour) || BackpackFull(); });
}

platform::WaitUntil Tutorial::UntilLevelBuilt() {
  return platform::WaitUntil([this] { return FindLevel() != nullptr; });
}

platform::WaitUntil Tutorial::UntilEmptyHanded() {
  return platform::WaitUntil([this] { return !art_ || CarriedPapers() == 0; });
}
