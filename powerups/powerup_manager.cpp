// PowerupManager: the catalogue and its stored counters, the offer routines on the floor, on
// screen and in popups, the standing offers across scene loads.
#include "powerups/powerup_manager.h"

#include <algorithm>
#include <limits>

#include "game/game_manager.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "player/player_controller.h"
#include "powerups/powerup.h"
#include "powerups/powerup_button.h"
#include "services/remote_settings.h"

// Keeps the powerup catalogue and runs two endless routines over it: one puts offer buttons on the
// floor and in the screen holder, the other opens popups. Both pick a kind that has been offered
// least, raise its counter and store it; a button that is taken comes back through StartEffect and
// PowerupUsed. Offers, running effects and buttons all point at elements of Powerups, so that
// vector must not grow or be reordered once Awake has run. The manager outlives scene loads, and
// OnSceneLoaded rebuilds the buttons of offers still standing.
platform::Ref<PowerupManager> PowerupManager::instance;

namespace {

// Seconds between two offer attempts that found no candidate.
constexpr float kNoCandidateSeconds = 2.0f;
// The screen holder takes a new offer while it holds at most this many.
constexpr size_t kHolderRoom = 2;

bool IsFreePoint(const platform::Ref<platform::GameObject>& point) {
  return point && point->transform().childCount() == 0;
}

}  // namespace

// ---- Lifecycle -------------------------------------------------------------------------------

void PowerupManager::Awake() {
  // A second manager, such as one brought by a reloaded scene, removes itself before it registers
  // a handler or builds templates, so the first keeps its offers and counters.
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  // The handler holds a Ref rather than a bare pointer, so a load reported after the manager is
  // gone does nothing.
  sceneHandler_ = world().scenes().AddLoadedHandler(
      [self = platform::Ref<PowerupManager>(this)](const platform::SceneInfo&,
                                                  platform::LoadSceneMode) {
        if (self) self->OnSceneLoaded();
      });
  // One inactive copy of each kind's effect template: what the offers read (its places, its
  // picture, its colour). The copies live with the manager.
  for (const PowerupClass& entry : Powerups) {
    platform::GameObject* copy = world().templates().Instantiate(entry.Powerup, &transform());
    if (copy) copy->SetActive(false);
    if (!copy || !copy->GetComponent<::Powerup>())
      platform::LogError("Powerups: no effect template \"" + entry.Powerup + "\" for " +
                         entry.PowerupName);
    // Pushed even when the copy is null: templates_ runs parallel to Powerups, and TemplateOf
    // finds a template by the entry's index. Skipping a failed one would shift every later kind
    // onto its neighbour's template.
    templates_.emplace_back(copy);
  }
}

void PowerupManager::Update() {
  // The setup runs once, on the first update, and not for a duplicate that is waiting to be
  // destroyed.
  if (started_ || instance != this) return;
  started_ = true;
  for (PowerupClass& entry : Powerups)
    entry.Timer = remote::ReadPowerupTimer(entry.PowerupName, entry.Timer);
  DelayBetweenPopups = remote::Read(remote::kDelayBetweenPopups);
  PowerupsOnGroundActivated = remote::Read(remote::kPowerupsOnGroundActivated);
  // OfferPowerup is started first because it reads powerupOfferStartLevel, which OffersAllowed
  // also tests on behalf of PopupSpawner.
  StartRoutine(OfferPowerup());
  StartRoutine(PopupSpawner());
}

void PowerupManager::OnDestroy() {
  if (sceneHandler_ >= 0) world().scenes().RemoveLoadedHandler(sceneHandler_);
  // Only the holder clears the shared reference; a duplicate being destroyed must leave the live
  // manager in place.
  if (instance == this) instance.Reset();
}

// ---- The catalogue ---------------------------------------------------------------------------

::Powerup* PowerupManager::TemplateOf(const PowerupClass& entry) const {
  // The index comes from the entry's address, so the argument must be an element of Powerups
  // itself; a copy would give a meaningless distance. The third entry gives 2 and reads
  // templates_[2].
  const auto index = static_cast<size_t>(&entry - Powerups.data());
  if (index >= templates_.size() || !templates_[index]) return nullptr;
  return templates_[index]->GetComponent<::Powerup>();
}

PowerupManager::PowerupClass* PowerupManager::Find(const std::string& name) {
  for (PowerupClass& entry : Powerups)
    if (entry.PowerupName == name) return &entry;
  return nullptr;
}

bool PowerupManager::IsActive(const PowerupClass& entry) const {
  // Compares addresses, not names, so it too needs the catalogue's own entry.
  return std::find(ActivePowerups.begin(), ActivePowerups.end(), &entry) != ActivePowerups.end();
}

void PowerupManager::SavePowerupUsage() {
  PowerupUsageSave save;
  // The whole catalogue is written, but loading takes back only the three counters; durations and
  // flags keep coming from the catalogue and the remote settings.
  save.Powerups = Powerups;
  if (!platform::WriteRecord(platform::Store(), kUsageKey, save))
    platform::LogError("Powerups: the usage record could not be stored");
}

void PowerupManager::LoadPowerupUsage() {
  platform::KeyValueStore& store = platform::Store();
  if (!store.HasKey(kUsageKey)) return;
  const std::string text = store.GetString(kUsageKey);
  // Read at every offer attempt: a text that could not be read is said once, not every time.
  if (text == unreadableText_) return;
  PowerupUsageSave save;
  const platform::RecordRead read =
      platform::ReadRecord(store, kUsageKey, save, "SavePowerupUsage could not be read whole");
  if (read == platform::RecordRead::kUnreadable) {
    unreadableText_ = text;  // the counters stay as they are
    return;
  }
  // A partly readable text is applied this once and then remembered, so the same text is not
  // parsed and reported again. The next save changes the text, which lets it be read anew.
  unreadableText_ = read == platform::RecordRead::kPartly ? text : std::string();
  for (const PowerupClass& stored : save.Powerups) {
    PowerupClass* entry = Find(stored.PowerupName);
    // A stored kind that the catalogue no longer has is passed over, and a kind absent from the
    // record keeps its present counters. Negative stored values become 0.
    if (!entry) continue;
    entry->offeredAmount = std::max(stored.offeredAmount, 0);
    entry->FreeUsageAmount = std::max(stored.FreeUsageAmount, 0);
    entry->popupOffered = std::max(stored.popupOffered, 0);
  }
}

void PowerupManager::PowerupUsed(PowerupClass& powerup) {
  Withdraw(powerup.PowerupName);
}

void PowerupManager::Withdraw(const std::string& name) {
  // Collected first: destroying a button may run code that reads the list.
  std::vector<platform::Ref<PowerupButton>> gone;
  for (auto it = PowerupButtons.begin(); it != PowerupButtons.end();) {
    PowerupButton* button = it->get();
    if (button && button->ConnectedPowerup && button->ConnectedPowerup->PowerupName == name) {
      gone.push_back(*it);
      it = PowerupButtons.erase(it);
    } else {
      ++it;
    }
  }
  for (const platform::Ref<PowerupButton>& button : gone)
    if (button) world().Destroy(button->gameObject());
  // One match is enough: OfferPowerup passes over a kind that is already offered, so a name stands
  // in this list at most once.
  auto offered = std::find_if(OfferedPowerups.begin(), OfferedPowerups.end(),
                              [&name](const PowerupClass* e) { return e->PowerupName == name; });
  if (offered != OfferedPowerups.end()) OfferedPowerups.erase(offered);
}

::Powerup* PowerupManager::StartEffect(PowerupClass& entry) {
  // One run of a kind at a time: a second would release the first one's hold when it ends.
  if (IsActive(entry)) return nullptr;
  // The effect starts at the player, so without one nothing is created and the caller gets null.
  PlayerController* player = PlayerController::Current();
  if (!player) return nullptr;
  platform::GameObject* object = world().templates().Instantiate(entry.Powerup);
  ::Powerup* effect = object ? object->GetComponent<::Powerup>() : nullptr;
  if (!effect) {
    platform::LogError("Powerups: \"" + entry.Powerup + "\" makes no effect");
    if (object) world().Destroy(*object);
    return nullptr;
  }
  // With the level: the run ends with the scene that holds the player.
  if (GameManager* gm = GameManager::instance.get(); gm && gm->GameScene)
    object->transform().SetParent(&gm->GameScene->transform(), false);
  object->SetActive(true);
  effect->connectedClass = &entry;
  ++entry.startedThisRun;
  effect->Init(player->transform(), static_cast<float>(entry.Timer));
  return effect;
}

// ---- Where offers go -------------------------------------------------------------------------

bool PowerupManager::OffersAllowed() const {
  const MapManager* map = MapManager::instance.get();
  // Without a map the level counts as 0, so offers then need a start level of 0 or less.
  const int level = map ? map->CompletedLevelCount() : 0;
  // A level hidden behind the map gets no offers, no timeouts and no counts.
  return GameManager::Shown() && level >= powerupOfferStartLevel;
}

bool PowerupManager::AnyFreePoint() const {
  const GameManager* gm = GameManager::instance.get();
  if (!gm) return false;
  return std::any_of(gm->powerupPoints.begin(), gm->powerupPoints.end(), IsFreePoint);
}

size_t PowerupManager::HolderChildren() const {
  const UIManager* ui = UIManager::instance.get();
  // A missing holder reports the largest possible count, so the comparison with kHolderRoom reads
  // it as full. With a room of 2, a holder with 0, 1 or 2 children takes another and one with 3
  // does not.
  return ui && ui->PowerupButtonHolder
             ? static_cast<size_t>(ui->PowerupButtonHolder->transform().childCount())
             : std::numeric_limits<size_t>::max();
}

// Makes up to two buttons for one kind, one on a random free floor point and one in the screen
// holder, depending on the places its template allows. It changes neither counters nor lists,
// which lets OnSceneLoaded use it to restore an offer without counting it again.
std::vector<PowerupButton*> PowerupManager::MakeOfferButtons(PowerupClass& entry) {
  std::vector<PowerupButton*> made;
  const ::Powerup* effect = TemplateOf(entry);
  GameManager* gm = GameManager::instance.get();
  UIManager* ui = UIManager::instance.get();
  if (!effect || !gm) return made;
  auto make = [&](const std::string& name, platform::Transform* parent) {
    platform::GameObject* object = world().templates().Instantiate(name, parent);
    PowerupButton* button = object ? object->GetComponent<PowerupButton>() : nullptr;
    if (!button) {
      platform::LogError("Powerups: button template \"" + name + "\" has no PowerupButton");
      if (object) world().Destroy(*object);
      return;
    }
    object->transform().SetLocalPosition(glm::vec3(0.0f));
    // Set before the object is activated, because PowerupButton::OnEnable reads the entry for its
    // texts, face and picture and returns at once without it.
    button->ConnectedPowerup = &entry;
    object->SetActive(true);
    made.push_back(button);
  };
  if (effect->onGround && PowerupsOnGroundActivated) {
    std::vector<platform::GameObject*> free;
    for (const auto& point : gm->powerupPoints)
      if (IsFreePoint(point)) free.push_back(point.get());
    if (!free.empty()) {
      platform::GameObject* point =
          free[static_cast<size_t>(platform::random::Range(0, static_cast<int>(free.size())))];
      make(PowerupButtonGround, &point->transform());
    }
  }
  if (effect->onScreen && ui && ui->PowerupButtonHolder && HolderChildren() <= kHolderRoom)
    make(PowerupButtonUI, &ui->PowerupButtonHolder->transform());
  return made;
}

void PowerupManager::OnSceneLoaded() {
  // Effects live under the level's scene and end with it, so their entries are dropped here; one
  // left behind would make IsActive block its kind.
  ActivePowerups.clear();
  PowerupButtons.erase(std::remove_if(PowerupButtons.begin(), PowerupButtons.end(),
                                      [](const platform::Ref<PowerupButton>& b) { return !b; }),
                       PowerupButtons.end());
  // Standing offers get fresh buttons but no new timeout: a TimeoutPowerup already under way
  // belongs to the manager, survives the load and withdraws by name, so it reaches these buttons
  // too.
  for (PowerupClass* entry : OfferedPowerups)
    for (PowerupButton* button : MakeOfferButtons(*entry)) PowerupButtons.emplace_back(button);
}

// ---- The routines ----------------------------------------------------------------------------

platform::Routine PowerupManager::OfferPowerup() {
  powerupOfferStartLevel = remote::Read(remote::kPowerupOfferStartLevel);
  powerupOfferTimer = remote::Read(remote::kPowerupOfferDelay);
  powerUpTimeout = remote::Read(remote::kPowerupTimeout);
  for (;;) {
    co_await WaitUntil([this] { return OffersAllowed(); });
    // The stored counters replace those in memory on each round, so code that changes a counter
    // has to call SavePowerupUsage before the next round or the change is lost.
    LoadPowerupUsage();
    std::vector<PowerupClass*> candidates;
    for (PowerupClass& entry : Powerups) {
      const ::Powerup* effect = TemplateOf(entry);
      if (!effect || !entry.ShowOnLevel) continue;
      const bool offered = std::any_of(OfferedPowerups.begin(), OfferedPowerups.end(),
                                       [&entry](const PowerupClass* e) {
                                         return e->PowerupName == entry.PowerupName;
                                       });
      const bool active = std::any_of(ActivePowerups.begin(), ActivePowerups.end(),
                                      [&entry](const PowerupClass* e) {
                                        return e->PowerupName == entry.PowerupName;
                                      });
      if (offered || active) continue;
      // These tests mirror the ones in MakeOfferButtons, so a kind with no place to go is not
      // chosen and its counter is not raised for nothing.
      const bool ground = effect->onGround && PowerupsOnGroundActivated && AnyFreePoint();
      const bool screen = effect->onScreen && HolderChildren() <= kHolderRoom;
      if (ground || screen) candidates.push_back(&entry);
    }
    platform::LogInfo("Powerups: " + std::to_string(candidates.size()) + " candidates");
    if (candidates.empty()) {
      co_await WaitForSeconds(kNoCandidateSeconds);
      continue;
    }
    // Ties go to the earlier catalogue entry. With counters 2, 1, 1 the second kind is chosen and
    // rises to 2, so the next round favours the third. A taken offer lowers its counter again in
    // PowerupButton, so kinds that get used come back sooner.
    PowerupClass* chosen = *std::min_element(
        candidates.begin(), candidates.end(),
        [](const PowerupClass* a, const PowerupClass* b) { return a->offeredAmount < b->offeredAmount; });
    ++chosen->offeredAmount;
    SavePowerupUsage();
    for (PowerupButton* button : MakeOfferButtons(*chosen)) {
      StartRoutine(TimeoutPowerup(chosen));
      PowerupButtons.emplace_back(button);
    }
    OfferedPowerups.push_back(chosen);
    co_await WaitForSeconds(static_cast<float>(powerupOfferTimer));
  }
}

platform::Routine PowerupManager::TimeoutPowerup(PowerupClass* offered) {
  // The name is what Withdraw and the button search below go by, since buttons may have been
  // replaced by a scene load in the meantime.
  const std::string name = offered->PowerupName;
  int t = 0;
  while (t < powerUpTimeout) {
    // The offer's clock stands while its level is hidden behind the map.
    co_await WaitUntil([] { return GameManager::Shown() != nullptr; });
    ++t;
    // Once the kind is running, the rest of the countdown is skipped. Otherwise a timeout of 3
    // counts t to 1, 2 and 3 with a one-second wait after each, about three seconds of visible
    // level.
    if (IsActive(*offered)) break;
    co_await WaitForSeconds(1.0f);
  }
  // A button whose video is playing is not withdrawn: a watched video always gets its reward.
  for (;;) {
    const bool pending =
        std::any_of(PowerupButtons.begin(), PowerupButtons.end(), [&name](const auto& b) {
          return b && b->ConnectedPowerup && b->ConnectedPowerup->PowerupName == name &&
                 b->VideoPending();
        });
    if (!pending) break;
    co_await NextFrame{};
  }
  Withdraw(name);
}

platform::Routine PowerupManager::PopupSpawner() {
  const float startDelay = static_cast<float>(remote::Read(remote::kPopupLevelStartDelay));
  co_await WaitUntil([this] { return OffersAllowed(); });
  co_await WaitForSeconds(startDelay);
  for (;;) {
    // CurrentPopup empties when the popup finishes closing or its button is destroyed, so two
    // popups do not overlap.
    co_await WaitUntil([this] { return !CurrentPopup; });
    std::vector<PowerupClass*> group;
    int least = std::numeric_limits<int>::max();
    for (PowerupClass& entry : Powerups) {
      if (!entry.isPopup || IsActive(entry) || !TemplateOf(entry)) continue;
      // Gathers the kinds tied for the fewest popups in one pass. With counters 3, 1, 1 the first
      // kind forms the group, the second lowers least to 1 and clears it, and the third joins,
      // leaving the last two.
      if (entry.popupOffered < least) {
        least = entry.popupOffered;
        group.clear();
      }
      if (entry.popupOffered == least) group.push_back(&entry);
    }
    if (group.empty()) {
      co_await NextFrame{};
      continue;
    }
    auto useful = [this](PowerupClass* entry) {
      const ::Powerup* effect = TemplateOf(*entry);
      // The const is cast away because Condution is not a const method; it is asked of the
      // inactive template, not of a running effect.
      return effect && const_cast<::Powerup*>(effect)->Condution();
    };
    // The group stays as formed while waiting for a useful moment.
    co_await WaitUntil([this, &group, &useful] {
      const GameManager* gm = GameManager::Shown();
      if (!gm || !gm->CanMove || !OffersAllowed()) return false;
      return std::any_of(group.begin(), group.end(), useful);
    });
    std::vector<PowerupClass*> members;
    // Filtered again after the wait, which may have been long: a kind can have started from a
    // floor or screen button, and any_of promised only that one member was useful.
    for (PowerupClass* entry : group)
      if (!IsActive(*entry) && useful(entry)) members.push_back(entry);  // not one running now
    if (members.empty()) continue;
    PowerupClass* chosen =
        members[static_cast<size_t>(platform::random::Range(0, static_cast<int>(members.size())))];
    UIManager* ui = UIManager::instance.get();
    platform::GameObject* object =
        ui && ui->Ingame ? world().templates().Instantiate(PowerupButtonPopup,
                                                           &ui->Ingame->transform())
                         : nullptr;
    PowerupButton* popup = object ? object->GetComponent<PowerupButton>() : nullptr;
    if (!popup) {
      if (object) world().Destroy(*object);
      // The full delay applies after a failure as well, so a missing screen or template is not
      // retried every frame.
      co_await WaitForSeconds(static_cast<float>(DelayBetweenPopups));
      continue;
    }
    popup->ConnectedPowerup = chosen;
    // Recorded before activation, so the popup already counts as open while its own OnEnable code
    // runs.
    CurrentPopup = popup;
    object->SetActive(true);
    ++chosen->popupOffered;
    SavePowerupUsage();
    co_await WaitForSeconds(static_cast<float>(DelayBetweenPopups));
  }
}
