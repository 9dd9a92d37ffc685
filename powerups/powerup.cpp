// Powerup effects: the shared start and end with the badge, the timed holds, the refill's burst
// of sheets and the paint bomb's blast.
#include "powerups/powerup.h"

#include <algorithm>
#include <cmath>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/tile.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/render/animator.h"
#include "player/backpack.h"
#include "player/backpack_identicator.h"
#include "player/coin.h"
#include "player/object_pooling_manager.h"
#include "player/paper_flight.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "powerups/powerup_button.h"
#include "services/remote_settings.h"
#include "stations/audio_manager.h"

namespace {

Backpack* PlayerBackpack() {
  return PlayerController::CurrentBackpack();
}

// A sheet of the level's paper template: one the level put away, or a new copy; null (an error
// logged) when there is none.
PaperTile* TakeSheet(const GameManager& gm) {
  // Without a level or picture this is null, just as when the template yields nothing, so callers
  // need a single check.
  PixelArt* art = gm.CurrentLevel ? gm.CurrentLevel->CurrentPixelart.get() : nullptr;
  return art ? art->TakeSheet(gm.tileReferance) : nullptr;
}

// The flag is raised by a printer on a frame that prints and lowered on leaving, so merely
// standing in a full or blocked printer does not raise it.
bool Filling() {
  const PlayerController* player = PlayerController::Current();
  return player && player->InPrinterFilling;
}

}  // namespace

// ---- The base --------------------------------------------------------------------------------

PixelArt* Powerup::CurrentArt() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->CurrentLevel ? gm->CurrentLevel->CurrentPixelart.get() : nullptr;
}

// The run is registered and timed before the HUD is looked at, so a scene without a badge holder
// still gets the effect. An entry is pushed per run: two overlapping runs of a kind leave two
// equal entries, which OtherRunOfKind counts.
void Powerup::Init(platform::Transform& /*spawnPoint*/, float time) {
  PowerupManager* manager = PowerupManager::instance.get();
  if (manager && connectedClass) manager->ActivePowerups.push_back(connectedClass);
  Timer = time;
  UIManager* ui = UIManager::instance.get();
  if (!ui || !ui->ActivePowerupHolder) return;
  platform::GameObject* badge = world().templates().Instantiate(
      ui->ActivePowerupIdenticatorRef, &ui->ActivePowerupHolder->transform());
  // The badge learns which powerup it belongs to before it is switched on. One without the
  // component could not be tied to this run, so it is destroyed at once.
  if (auto* identicator = badge ? badge->GetComponent<ActivePowerupIdenticator>() : nullptr) {
    identicator->connectedPowerup = platform::Ref<Powerup>(*this);
    badge->SetActive(true);
  } else if (badge) {
    world().Destroy(*badge);
  }
}

// This run's own entry is still in the list, hence more than one rather than more than zero. With
// two runs the first to end counts 2 and leaves the effect on; the second counts 1 and releases
// it. Call it before Finished, which removes the entry.
bool Powerup::OtherRunOfKind() const {
  const PowerupManager* manager = PowerupManager::instance.get();
  if (!manager || !connectedClass) return false;
  const auto runs = std::count(manager->ActivePowerups.begin(), manager->ActivePowerups.end(),
                               connectedClass);
  return runs > 1;
}

// A second call does nothing, so a run cannot take out the entry of another. Just one matching
// entry is erased, which keeps overlapping runs of the kind registered.
void Powerup::Finished() {
  if (finished_) return;
  finished_ = true;
  if (PowerupManager* manager = PowerupManager::instance.get(); manager && connectedClass) {
    auto& active = manager->ActivePowerups;
    auto found = std::find(active.begin(), active.end(), connectedClass);
    if (found != active.end()) active.erase(found);
  }
  world().Destroy(gameObject());
}

// ---- The timed effects -----------------------------------------------------------------------

void TimedPowerup::Init(platform::Transform& spawnPoint, float time) {
  // The base comes first: Run reads Timer and relies on the registration made there.
  Powerup::Init(spawnPoint, time);
  StartRoutine(Run());
}

// Hold is applied again on each frame, so a value written elsewhere during the run is overridden.
// Timer is tested before it is reduced and must fall below zero: 1 second at 0.25 a frame gives 1,
// 0.75, 0.5, 0.25, 0, and ends on the sixth pass at -0.25. Even a time of 0 holds for a frame.
platform::Routine TimedPowerup::Run() {
  Begin();
  for (;;) {
    Hold();
    if (Timer < 0.0f) {
      // Another run of the kind keeps its hold: its own end releases it.
      if (!OtherRunOfKind()) Release();
      // Last, because it removes the entry counted just above and destroys the object that owns
      // this routine.
      Finished();
      co_return;
    }
    Timer -= world().time().deltaTime;
    co_await NextFrame{};
  }
}

// Needs at least two unfinished colours, as with one there is nothing to mix. Percentages of 100,
// 40 and 0 give open = 2 and pass; 100, 100 and 40 give 1 and fail.
bool AllColorsInOne::Condution() {
  const PixelArt* art = CurrentArt();
  if (!Filling() || !art) return false;
  int open = 0;
  for (const auto& colour : art->ColorClasses) open += colour->Percantage < 100.0f ? 1 : 0;
  return open > 1;
}

// Printer::Update reads this flag and then no longer blocks on carried paper of another colour.
void AllColorsInOne::Hold() {
  if (GameManager* gm = GameManager::instance.get()) gm->AllColorsInOne = true;
}

void AllColorsInOne::Release() {
  if (GameManager* gm = GameManager::instance.get()) gm->AllColorsInOne = false;
}

bool InfiniteBackpackPowerup::Condution() {
  return Filling();
}

void InfiniteBackpackPowerup::Begin() {
  platform::LogInfo("Infinite backpack");
}

// Printers stop once the stack reaches BackpackCapacity, so raising it is the whole effect.
// FillAgain::Condution also compares against this exact value to tell that the powerup is running.
void InfiniteBackpackPowerup::Hold() {
  if (Backpack* backpack = PlayerBackpack()) backpack->BackpackCapacity = kCapacity;
}

// The capacity is asked for at the end instead of being saved at the start. Papers above it stay
// carried; printers simply add none until the stack is below it again.
void InfiniteBackpackPowerup::Release() {
  GameManager* gm = GameManager::instance.get();
  Backpack* backpack = PlayerBackpack();
  if (gm && backpack) backpack->BackpackCapacity = static_cast<int>(gm->GetDefaultStackSize());
  UIManager* ui = UIManager::instance.get();
  if (ui && ui->BackpackIdenticator && ui->BackpackIdenticator->UI)
    ui->BackpackIdenticator->UI->SetActive(false);
}

// Works on a copy, so the player's real upgrade level is untouched. A result of 0 means there is
// no such upgrade, and Hold then leaves the speed alone.
float RunMaxSpeed::TopSpeed() {
  GameManager* gm = GameManager::instance.get();
  const GameManager::Upgrade* speed = gm ? gm->FindUpgrade("Speed") : nullptr;
  if (!speed) return 0.0f;
  // The value of the last level, whatever a remote text left in MaxValue.
  GameManager::Upgrade top = *speed;
  top.OnUpgrade.clear();
  // A negative MaxLevel counts as level 0.
  top.UpgradeLevel = std::max(top.MaxLevel, 0);
  return top.LevelValue();
}

// Entering a printer or a recycler clears ReturningHome, so the condition fails from then on until
// it is set again.
bool RunMaxSpeed::Condution() {
  const PixelArt* art = CurrentArt();
  return art && art->ReturningHome;
}

// Looked up once per run, since Hold needs it on every frame.
void RunMaxSpeed::Begin() {
  top_ = TopSpeed();
}

void RunMaxSpeed::Hold() {
  PlayerController* player = PlayerController::Current();
  if (player && top_ > 0.0f) player->speed = top_;
}

// Restores the default even when top_ was 0 and Hold changed nothing.
void RunMaxSpeed::Release() {
  GameManager* gm = GameManager::instance.get();
  PlayerController* player = PlayerController::Current();
  if (gm && player) player->speed = gm->GetDefaultSpeed();
}

bool X3Money::Condution() {
  const PixelArt* art = CurrentArt();
  return art && art->StartedPainting;
}

void X3Money::Begin() {
  platform::LogInfo("3X Money");
}

// The player's coins read their count when the paper lands, so a cell painted just before the
// start can pay the higher count, and one still in flight at the end the lower.
void X3Money::Hold() {
  if (GameManager* gm = GameManager::instance.get()) gm->MoneyDropPerTile = kCoinsPerCell;
}

void X3Money::Release() {
  if (GameManager* gm = GameManager::instance.get()) gm->MoneyDropPerTile = 1;
}

// ---- The refill ------------------------------------------------------------------------------

bool FillAgain::Condution() {
  const Backpack* backpack = PlayerBackpack();
  const PixelArt* art = CurrentArt();
  if (!backpack || !art) return false;
  // The stack must be empty and the last colour unfinished, so there is a colour to start with.
  // The infinite backpack rules it out.
  return backpack->BackpackCapacity != InfiniteBackpackPowerup::kCapacity && art->ReturningHome &&
         backpack->LastColorClass && backpack->LastColorClass->Percantage != 100.0f &&
         backpack->PaperTiles.empty();
}

void FillAgain::Init(platform::Transform& spawnPoint, float time) {
  Powerup::Init(spawnPoint, time);
  StartRoutine(Run());
}

namespace {

// What a colour's cells still need: unpainted cells less the sheets of it carried already.
int StillNeeded(const PixelArt::ColorClass& colour, const Backpack& backpack) {
  // With 50 cells, 20 painted and 12 sheets carried, 18 are needed. With 45 painted the difference
  // is -7, which is held at 0.
  const Backpack::BackpackColor* group = backpack.FindColor(&colour);
  const int carried = group ? static_cast<int>(group->PaperTiles.size()) : 0;
  const int unpainted = static_cast<int>(colour.Tiles.size()) - colour.paintedCount;
  return std::max(unpainted - carried, 0);
}

}  // namespace

// Delivers sheets in batches, one batch a frame, until the budget is spent or no colour needs
// more. Timer plays no part in when it ends.
platform::Routine FillAgain::Run() {
  Backpack* backpack = PlayerBackpack();
  PixelArt* art = CurrentArt();
  GameManager* gm = GameManager::instance.get();
  PixelArt::ColorClass* colour = backpack ? backpack->LastColorClass : nullptr;
  if (!backpack || !art || !gm || !colour) {
    Finished();  // nothing carried yet: no colour to refill
    co_return;
  }
  // A negative remote value becomes 0, and the run then ends on its first pass without a sheet.
  const int budget = std::max(remote::Read(remote::kFillAgainStackSize), 0);
  int left = budget;
  int need = StillNeeded(*colour, *backpack);
  // The first colour counts as used, so at most three others can follow.
  int used = 1;
  // The colours after the first, least complete first; the first is not delivered again.
  std::vector<PixelArt::ColorClass*> candidates;
  for (const auto& c : art->ColorClasses)
    if (c.get() != colour) candidates.push_back(c.get());
  // A budget of 0 takes fillTime itself, which avoids a division by zero. A fillTime of 2 with 40
  // sheets gives 2 / 40 * 0.5 = 0.025.
  FillSpeed = budget > 0 ? fillTime / static_cast<float>(budget) * 0.5f : fillTime;
  float accumulated = 0.0f;

  // The next colour with cells to fill; false when none is left or four colours were used.
  auto nextColour = [&]() {
    // Loops because the colour picked may need nothing, its cells being covered by carried sheets;
    // it still counts as used. Percentages of 80, 10 and 45 are taken as 10, 45, 80. Erasing the
    // pick keeps it from being chosen twice.
    while (need <= 0) {
      if (used >= 4 || candidates.empty()) return false;
      auto least = std::min_element(
          candidates.begin(), candidates.end(),
          [](const auto* a, const auto* b) { return a->Percantage < b->Percantage; });
      colour = *least;
      candidates.erase(least);
      ++used;
      need = StillNeeded(*colour, *backpack);
    }
    return true;
  };

  for (;;) {
    if (!backpack || !art) {
      Finished();
      co_return;
    }
    int batch = 0;
    if (accumulated > FillSpeed) {
      batch = static_cast<int>(std::floor(accumulated / FillSpeed));
    } else {
      accumulated += world().time().deltaTime;
    }
    for (int i = 0; i < batch && left > 0; ++i) {
      // Asked before each sheet, so need is at least 1 when it is reduced below.
      if (!nextColour()) {
        Finished();
        co_return;
      }
      --left;
      --need;
      Backpack::BackpackColor* group = backpack->FindColor(colour);
      if (!group) group = backpack->AddBackpackColor(colour);
      if (AudioManager* audio = AudioManager::instance.get()) {
        if (audio->AudioSource)
          audio->AudioSource->pitch = ExtensionMethods::Remap(
              static_cast<float>(left), static_cast<float>(budget), 0.0f, 0.7f, 1.2f);
        audio->PopSound();
      }
      PaperTile* paper = TakeSheet(*gm);
      if (!paper) {
        Finished();
        co_return;
      }
      platform::GameObject* object = &paper->gameObject();
      if (paper->Animator) paper->Animator->SetEnabled(false);
      paper->PaperColor = colour->Color;
      paper->ApplyColor();
      platform::Transform& sheet = object->transform();
      // Each sheet flies from its colour's printer into its slot on the stack.
      const glm::vec3 from = colour->Printer
                                 ? colour->Printer->transform().position() + glm::vec3(0, 1.2f, 0)
                                 : backpack->transform().position();
      // World position first, then the parent with the world place kept: only so does
      // localPosition below give the printer's mouth in the backpack's frame.
      sheet.SetPosition(from);
      sheet.SetParent(&backpack->transform(), true);
      sheet.SetLocalScale(glm::vec3(1.0f));
      // The height counts the papers carried before this one joins: with 12 on the stack it lands
      // at 0.6. The small sideways scatter keeps the pile from looking machine-straight.
      const glm::vec3 slot(platform::random::Range(-0.03f, 0.03f),
                           0.05f * static_cast<float>(backpack->PaperTiles.size()),
                           -platform::random::Range(-0.03f, 0.03f));
      const glm::vec3 start = sheet.localPosition();
      // kApex is added to the midpoint here, so the arc rises with the stack: from height 1.0 to a
      // slot at 0.6 it peaks at 0.8 plus kApex.
      const glm::vec3 apex = (start + slot) * 0.5f + glm::vec3(0.0f, paper_flight::kApex, 0.0f);
      // Both lists must take the sheet. The group's list feeds StillNeeded and FindColor's users,
      // the stack's list sets the next slot, so joining now, in mid-air, keeps sheets of one batch
      // from sharing a slot.
      group->PaperTiles.push_back(paper);
      backpack->PaperTiles.push_back(paper);
      object->SetActive(true);
      platform::DoLocalPath(sheet, {start, apex, slot}, paper_flight::kSeconds,
                            paper_flight::kPathResolution);
    }
    // Sheets still in the air are children of the backpack, not of this object, so destroying it
    // does not take them along.
    if (left <= 0) {
      Finished();
      co_return;
    }
    co_await NextFrame{};
  }
}

// ---- The paint bomb --------------------------------------------------------------------------

void PaintBomb::Awake() {
  PaintRadius = remote::ReadPaintBombRadius(PaintRadius);
}

void PaintBomb::Init(platform::Transform& spawnPoint, float time) {
  Powerup::Init(spawnPoint, time);
  // Starts three units above the spawn point, from where Run drops it to the floor.
  transform().SetPosition(spawnPoint.position() + glm::vec3(0.0f, 3.0f, 0.0f));
  gameObject().SetActive(true);
  // Held as a Ref because the spawn object may be gone by the time the first tween ends.
  StartRoutine(Run(platform::Ref<platform::GameObject>(spawnPoint.gameObject())));
}

platform::Routine PaintBomb::Run(platform::Ref<platform::GameObject> spawnPoint) {
  co_await platform::WaitForTween(
      platform::DoPunchScale(transform(), glm::vec3(0.5f), 0.2f, 10, 1.0f));
  // Read after the punch, so the bomb falls to where the spawn point is now. If that object is
  // gone, it drops straight down from its own place.
  glm::vec3 ground = transform().position();
  if (spawnPoint) ground = spawnPoint->transform().position();
  ground.y = 0.0f;
  co_await platform::WaitForTween(platform::DoMove(transform(), ground, 0.5f));

  if (Animator) Animator->SetTrigger("Explode");
  // The cells in the blast, nearest first as the sphere meets them.
  std::vector<Tile*> hit;
  const glm::vec3 at = transform().position();
  if (PixelArt* art = CurrentArt()) {
    for (Tile& tile : art->tiles()) {
      const glm::vec3 p = tile.position();
      const float dx = p.x - at.x;
      const float dz = p.z - at.z;
      // Distance on the floor only, compared as squares, the rim included. With a radius of 2,
      // offsets of 1 and 1.5 give 3.25 against 4 and hit; 1.5 and 1.5 give 4.5 and miss. The list
      // keeps the order of art->tiles().
      if (dx * dx + dz * dz <= PaintRadius * PaintRadius) hit.push_back(&tile);
    }
  }
  // The blast comes from the animation; one that never comes ends the bomb all the same.
  float waited = 0.0f;
  // Without a listener the loop runs for the full kBlastPatience, then paints as usual.
  while (!(ExplodeListener && ExplodeListener->exploded) && waited < kBlastPatience) {
    waited += world().time().deltaTime;
    co_await NextFrame{};
  }

  GameManager* gm = GameManager::instance.get();
  MapManager* map = MapManager::instance.get();
  for (Tile* cell : hit) {
    // Checked now and not when the cells were gathered, as the player may have painted some during
    // the wait.
    if (cell->Wrapped || !cell->connectedPixelArt || !gm) continue;
    PixelArt& art = *cell->connectedPixelArt;
    // Claimed before a sheet is sought. If there is none, the cell is still painted below, just
    // without a flight or a coin.
    cell->Wrapped = true;
    if (PaperTile* paper = TakeSheet(*gm)) {
      platform::GameObject* object = &paper->gameObject();
      platform::Transform& sheet = object->transform();
      sheet.SetPosition(at);
      // A cell without a colour leaves the sheet with the colour it already had.
      if (cell->ColorClass) paper->PaperColor = cell->ColorClass->Color;
      paper->ApplyColor();
      object->SetActive(true);
      if (paper->Animator) paper->Animator->SetEnabled(true);
      sheet.SetParent(&art.transform(), true);
      cell->SetPaper(paper);
      const glm::vec3 target = cell->localPosition;
      // The sheet is a child of the picture by now, so this start and the cell's localPosition are
      // in the same frame.
      const glm::vec3 p0 = sheet.localPosition();
      // The whole-number range excludes its upper end, so the arc's middle point is at height 3, 4
      // or 5.
      const glm::vec3 p1((p0.x + target.x) * 0.5f,
                         static_cast<float>(platform::random::Range(3, 6)),
                         (p0.z + target.z) * 0.5f);
      if (AudioManager* audio = AudioManager::instance.get()) {
        if (audio->AudioSource) audio->AudioSource->pitch = platform::random::Range(0.8f, 0.9f);
        audio->PopSound();
      }
      // The cell's coin is owed from now on, as for a cell the player paints.
      if (map) map->OweCoins(1);
      // The landing comes later, when the level may be gone, so the callback holds a Ref it can
      // test.
      platform::Ref<PixelArt> level(&art);
      platform::Ref<PaperTile> sheetRef(paper);
      const Tile* landing = cell;
      // Flight and delay together last 0.25 to 0.8 seconds, which scatters the landings instead of
      // dropping all sheets at once.
      platform::DoLocalPath(sheet, {p0, p1, target}, platform::random::Range(0.25f, 0.5f),
                            paper_flight::kPathResolution)
          .SetDelay(platform::random::Range(0.0f, 0.3f))
          .OnComplete([level, landing] {
            MapManager* owner = MapManager::instance.get();
            ObjectPoolingManager* pool = ObjectPoolingManager::instance.get();
            platform::GameObject* coinObject = pool ? pool->getPooledObject("Coin") : nullptr;
            Coin* coin = coinObject ? coinObject->GetComponent<Coin>() : nullptr;
            // With no coin to collect, the owed one is banked directly so that it is not lost.
            if (!coin) {
              if (owner) owner->BankCoins(1);
              return;
            }
            coinObject->transform().SetPosition(landing->position() + glm::vec3(0, 1, 0));
            coinObject->SetActive(true);
            // Marks the coin as standing for a debt already counted, which needs a map manager to
            // hold that debt.
            coin->owed = owner != nullptr;
            if (level) level->PopPaper(*landing);
          });
      if (paper->Animator) paper->Animator->SetTrigger("Roll");
      // The turn has no delay while the path may wait up to 0.3 seconds, so a sheet can finish
      // turning before it moves.
      platform::DoLocalRotate(sheet, glm::vec3(90.0f, 0.0f, 0.0f), 0.2f);
      platform::DoScale(sheet, glm::vec3(1.0f), 0.2f);
      // Started on the picture, not on the bomb, whose object is destroyed by Finished below.
      art.StartRoutine(art.DisableTileAnimator(sheetRef));
    }
    // Painted at once, while the sheet may still be on its way.
    art.PaintTile(*cell, false);
  }
  Finished();
}
