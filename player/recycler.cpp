// Recycler: its trash-can arrow, the single removals while the player stands still, the
// emptying of the rest of the stack, and the visit's counters.
#include "player/recycler.h"

#include <algorithm>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "player/backpack.h"
#include "player/color_direction.h"
#include "player/paper_flight.h"
#include "player/player_controller.h"
#include "stations/audio_manager.h"

namespace {

// Added to (and taken back from) the floating interface while the player is inside.
constexpr float kRecyclerUiGrowth = 0.5f;
constexpr float kRecyclerUiGrowthSeconds = 0.5f;

// Whether a recycler other than `self` still has the player inside: next to each other their
// volumes may overlap, and leaving one while standing in the other is no end of recycling.
bool AnotherRecyclerHolds(const Recycler& self) {
  return self.world().AnyObjectOfType<Recycler>(
      [&](const Recycler& recycler) { return &recycler != &self && recycler.infield; });
}

void RecyclerClearReturningHome() {
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->CurrentLevel && gm->CurrentLevel->CurrentPixelart)
    gm->CurrentLevel->CurrentPixelart->ReturningHome = false;
}

}  // namespace

void Recycler::Start() {
  UIManager* ui = UIManager::instance.get();
  if (!ui) return;
  // Hidden: shown only when a colour is completed while paper is still carried.
  ColorDirection* arrow = DirectionArrows::Of(*ui).Create();
  if (!arrow) return;
  arrow->isTrashCan = true;
  arrow->Pos = &gameObject();
  ui->RecylceDirection.push_back(arrow);
  TrashArrow = arrow;
}

void Recycler::Update() {
  Backpack* backpack = PlayerController::CurrentBackpack();
  if (!infield || !backpack || backpack->PaperTiles.empty()) return;
  if (PlayerController::CurrentSpeed() != 0.0f || trashCounter > kSingleRemovals - 1) return;
  if (GameManager* gm = GameManager::instance.get()) gm->inRecycle = true;
  if (timer > collectTimer) {
    timer = 0.0f;
    ++trashCounter;
    Remover();
  } else {
    timer += world().time().deltaTime;
  }
}

void Recycler::Remover() {
  Backpack* backpack = PlayerController::CurrentBackpack();
  if (!backpack || backpack->PaperTiles.empty()) return;
  Discard(true);
  if (trashCounter < kSingleRemovals) return;
  // The tenth single removal of a visit takes the rest at once, quietly, then one emptying
  // sound, even when nothing was left.
  while (!backpack->PaperTiles.empty()) Discard(false);
  if (AudioManager* audio = AudioManager::instance.get()) audio->CleanTrashSound();
  trashCounter = 0;
}

void Recycler::Discard(bool withSound) {
  Backpack& backpack = *PlayerController::CurrentBackpack();
  PaperTile* paper = backpack.PaperTiles.back();
  if (paper->Animator) paper->Animator->SetEnabled(false);
  Backpack::BackpackColor* group = nullptr;
  for (const auto& candidate : backpack.BackpackColors) {
    if (std::find(candidate->PaperTiles.begin(), candidate->PaperTiles.end(), paper) !=
        candidate->PaperTiles.end()) {
      group = candidate.get();
      break;
    }
  }
  backpack.PaperTiles.pop_back();
  if (group)
    group->PaperTiles.erase(std::find(group->PaperTiles.begin(), group->PaperTiles.end(), paper));

  if (withSound) {
    PitchCounter += kPitchStep;
    if (AudioManager* audio = AudioManager::instance.get()) {
      if (audio->AudioSource) audio->AudioSource->pitch = 1.0f - PitchCounter;
      audio->PopSound();
    }
  }
  if (group && group->PaperTiles.empty()) backpack.RemoveBackpackColor(group);

  platform::Transform& sheet = paper->transform();
  sheet.SetParent(&transform(), true);
  const glm::vec3 p0 = sheet.localPosition();
  const glm::vec3 p1(p0.x * 0.5f, paper_flight::kApex, p0.z * 0.5f);
  platform::Ref<platform::GameObject> thrown(&paper->gameObject());
  // Binned papers stay under the can, switched off, for the rest of the level.
  platform::DoLocalPath(sheet, {p0, p1, glm::vec3(0.0f)}, paper_flight::kSeconds,
                        paper_flight::kPathResolution)
      .OnComplete([thrown] {
        if (thrown) thrown->SetActive(false);
      });
}

void Recycler::OnTriggerEnter(platform::Collider& other) {
  if (!other.CompareTag("Player")) return;
  RecyclerClearReturningHome();
  if (UI)
    platform::DoBlendableScaleBy(UI->transform(), glm::vec3(kRecyclerUiGrowth),
                                 kRecyclerUiGrowthSeconds)
        .SetDecorative();
  infield = true;
}

void Recycler::OnTriggerExit(platform::Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (GameManager* gm = GameManager::instance.get())
    if (!AnotherRecyclerHolds(*this)) gm->inRecycle = false;
  trashCounter = 0;
  if (UI)
    platform::DoBlendableScaleBy(UI->transform(), glm::vec3(-kRecyclerUiGrowth),
                                 kRecyclerUiGrowthSeconds)
        .SetDecorative();
  PitchCounter = 0.0f;
  infield = false;
  // timer keeps its value for the next visit.
}
