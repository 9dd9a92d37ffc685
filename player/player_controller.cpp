// PlayerController: the instance claim, movement from the joystick, painting the cells the
// character enters with the newest paper of their colour, and the coins a painted cell drops.
#include "player/player_controller.h"

#include <algorithm>

#include "game/game_manager.h"
#include "game/money.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/tile.h"
#include "map/map_manager.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/render.h"
#include "player/backpack.h"
#include "player/coin.h"
#include "player/object_pooling_manager.h"
#include "player/paper_flight.h"
#include "stations/audio_manager.h"

platform::Ref<PlayerController> PlayerController::instance;

PlayerController* PlayerController::Current() {
  if (GameManager* gm = GameManager::instance.get())
    if (PlayerController* player = gm->PlayerController.get()) return player;
  return instance.get();
}

Backpack* PlayerController::CurrentBackpack() {
  PlayerController* player = Current();
  return player ? player->Backpack.get() : nullptr;
}

float PlayerController::CurrentSpeed() {
  PlayerController* player = Current();
  platform::CharacterController* capsule = player ? player->CharacterController.get() : nullptr;
  return capsule ? glm::length(capsule->velocity()) : 0.0f;
}

namespace {

// Sticks shorter than this read as at rest; any longer deflection runs at full speed.
constexpr float kStickRest = 0.00001f;
// The sheet settles flat and at its own size while it lands.
constexpr float kSettleSeconds = 0.2f;
// Pitch range of the paper sound when a sheet leaves the backpack.
constexpr float kPopPitchLow = 0.8f;
constexpr float kPopPitchHigh = 0.9f;
// Coins start this high above the cell and stack this far apart.
constexpr float kCoinHeight = 1.0f;
constexpr float kCoinSpacing = 0.2f;

// Normalised linear blend of two rotations, t clamped to [0, 1], along the shorter arc.
glm::quat NormalisedLerp(const glm::quat& from, glm::quat to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (glm::dot(from, to) < 0.0f) to = -to;
  const glm::quat blended(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                          from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
  return glm::normalize(blended);
}

void Remove(std::vector<PaperTile*>& papers, PaperTile* paper) {
  auto found = std::find(papers.begin(), papers.end(), paper);
  if (found != papers.end()) papers.erase(found);
}

}  // namespace

void PlayerController::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(*this);  // the component only, and nothing more
    return;
  }
  instance = this;
  if (!CharacterController)
    CharacterController = gameObject().GetComponent<platform::CharacterController>();
  // Coins fly in as the character's children, dozens at once while a big picture is painted:
  // room for them now, so a flight never grows the list.
  constexpr size_t kFlyingCoins = 64;
  transform().ReserveChildren(transform().children().size() + kFlyingCoins);
}

void PlayerController::OnDestroy() {
  if (instance == this) instance.Reset();
  // Flights cut short by the level going away: their coins are the player's.
  if (owedInFlight_ > 0 && MapManager::instance) MapManager::instance->BankCoins(owedInFlight_);
  owedInFlight_ = 0;
}

void PlayerController::Update() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->CanMove) {
    // Frozen: no steering and no gravity either.
    if (Animator) Animator->SetBool("Run", false);
    return;
  }
  if (!Joystick) Joystick = world().FindObjectOfType<platform::Joystick>();
  platform::CharacterController* capsule = CharacterController.get();
  if (!capsule) return;

  // Right runs toward -x and up toward -z; the stick's length does not scale the speed.
  const glm::vec2 stick = Joystick ? Joystick->Direction() : glm::vec2(0.0f);
  glm::vec3 direction(-stick.x, 0.0f, -stick.y);
  direction = glm::length(direction) > kStickRest ? glm::normalize(direction) : glm::vec3(0.0f);
  capsule->SimpleMove(direction * speed);

  platform::Transform& body = transform();
  const glm::vec3 at = body.position();
  body.SetPosition({at.x, 0.0f, at.z});

  const glm::vec3 velocity = capsule->velocity();
  const bool running = glm::length(velocity) > kRunThreshold;
  if (running && Animator) {
    platform::Transform& figure = Animator->transform();
    const glm::quat target = platform::LookRotation(glm::vec3(velocity.x, 0.0f, velocity.z));
    figure.SetRotation(
        NormalisedLerp(figure.rotation(), target, world().time().deltaTime * kTurnRate));
  }
  if (Animator) Animator->SetBool("Run", running);
}

void PlayerController::OnTriggerEnterCell(platform::Collider& grid, int column, int row) {
  if (!grid.CompareTag("Tile")) return;
  PixelArt* art = grid.gameObject().GetComponent<PixelArt>();
  if (!art) return;
  if (Tile* tile = art->TileAt(column, row)) PaintCell(*art, *tile);
}

bool PlayerController::PaintCell(PixelArt& art, Tile& tile) {
  if (tile.Wrapped) return false;
  ::Backpack* backpack = Backpack.get();
  if (!backpack) return false;
  Backpack::BackpackColor* group = backpack->FindColor(tile.ColorClass);
  if (!group || group->PaperTiles.empty()) return false;
  tile.Wrapped = true;  // later contacts with this cell stop at the check above

  // The newest paper of the colour, wherever it lies in the stack.
  PaperTile* paper = group->PaperTiles.back();
  platform::Transform& sheet = paper->transform();
  if (paper->Animator) paper->Animator->SetEnabled(true);
  // The cell is a record, not an object: the sheet goes under the picture, at the cell's place.
  sheet.SetParent(&art.transform(), true);
  tile.SetPaper(paper);

  // The flight in the cell's frame (the picture's frame moved to the cell): from where the
  // sheet is, over the halfway point at the apex, down onto the centre.
  const glm::vec3 cell = tile.localPosition;
  const glm::vec3 p0 = sheet.localPosition();
  const glm::vec3 fromCell = p0 - cell;
  const glm::vec3 p1 = cell + glm::vec3(fromCell.x * 0.5f, paper_flight::kApex, fromCell.z * 0.5f);
  const glm::vec3 p2 = cell;

  if (AudioManager* audio = AudioManager::instance.get()) {
    if (audio->AudioSource)
      audio->AudioSource->pitch = platform::random::Range(kPopPitchLow, kPopPitchHigh);
    audio->PopSound();
  }
  if (paper->TileStaticMesh) paper->TileStaticMesh->SetEnabled(false);
  if (paper->TileSkinnedMesh) paper->TileSkinnedMesh->SetActive(true);

  // The cell's coins are owed from the moment it is painted: the progress that lists the cell
  // may be stored before they drop.
  GameManager* gm = GameManager::instance.get();
  const int coins = gm ? std::max(0, gm->MoneyDropPerTile) : 0;
  if (MapManager* map = MapManager::instance.get()) {
    map->OweCoins(coins);
    owedInFlight_ = money::Add(owedInFlight_, coins);
  }
  platform::Ref<PlayerController> self(this);
  platform::Ref<PixelArt> level(&art);
  const Tile* landing = &tile;
  platform::DoLocalPath(sheet, {p0, p1, p2}, paper_flight::kSeconds, paper_flight::kPathResolution)
      .OnComplete([self, level, landing, coins] {
        if (!self || !level) return;
        level->PopPaper(*landing);
        self->DropCoins(landing->position(), coins);
      });
  if (paper->Animator) paper->Animator->SetTrigger("Roll");
  platform::DoLocalRotate(sheet, glm::vec3(90.0f, 0.0f, 0.0f), kSettleSeconds);
  platform::DoScale(sheet, glm::vec3(1.0f), kSettleSeconds);
  StartRoutine(art.DisableTileAnimator(platform::Ref<PaperTile>(paper)));

  Remove(group->PaperTiles, paper);
  Remove(backpack->PaperTiles, paper);
  art.PaintTile(tile, true);
  if (group->PaperTiles.empty()) backpack->RemoveBackpackColor(group);

  // Close the gap the sheet left, and jitter the whole stack afresh.
  for (size_t i = 0; i < backpack->PaperTiles.size(); ++i)
    backpack->PaperTiles[i]->transform().SetLocalPosition(Backpack::StackSlot(i));
  return true;
}

void PlayerController::DropCoins(const glm::vec3& cellPosition, int owedCount) {
  GameManager* gm = GameManager::instance.get();
  // The count is read now: the triple-money powerup may have started or ended in the flight.
  const int count = gm ? std::max(0, gm->MoneyDropPerTile) : 0;
  const int owed = std::min(owedCount, owedInFlight_);
  owedInFlight_ -= owed;
  MapManager* map = MapManager::instance.get();
  if (map) {
    // Every dropped coin is owed until banked. Coins owed at paint time beyond today's count
    // are banked at once: a save may already have counted them, and money never goes back.
    if (count > owed) map->OweCoins(count - owed);
    if (owed > count) map->BankCoins(owed - count);
  }
  ObjectPoolingManager* pool = ObjectPoolingManager::instance.get();
  for (int i = 0; i < count; ++i) {
    platform::GameObject* object = pool ? pool->getPooledObject("Coin") : nullptr;
    Coin* coin = object ? object->GetComponent<Coin>() : nullptr;
    if (!coin) {
      if (map) map->BankCoins(1);  // no coin to show: the money is the player's all the same
      continue;
    }
    object->transform().SetPosition(
        cellPosition + glm::vec3(0.0f, kCoinHeight + kCoinSpacing * static_cast<float>(i), 0.0f));
    object->SetActive(true);
    coin->owed = map != nullptr;
  }
}
