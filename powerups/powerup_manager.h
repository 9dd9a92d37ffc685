// PowerupManager: the run-long owner of the powerups outside their effects: the catalogue of
// kinds with the counters that steer which kind is offered next and the free uses the player
// holds (stored under "SavePowerupUsage"), the standing offers and their buttons, the running
// effects, and the routines that make offers on the floor, on screen and in popups.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/storage/json_record.h"

class Powerup;
class PowerupButton;

class PowerupManager : public platform::Behaviour {
 public:
  /// One kind of the catalogue. Every list and button refers to the catalogue's own entries.
  struct PowerupClass {
    /// The effect's template (a registered template name): written, never read back.
    std::string Powerup;
    std::string PowerupName;
    std::string Description;
    int offeredAmount = 0;  ///< offers made less takes, never below 0
    int popupOffered = 0;   ///< popups shown less takes, never below 0
    int FreeUsageAmount = 0;
    int Timer = 0;  ///< seconds, after the remote override
    bool AddStackOnRewarded = false;
    bool ShowOnLevel = true;
    bool isPopup = false;
    /// Runs of the kind started in this process (not stored): what a run's report counts.
    int startedThisRun = 0;
    TESSERA_JSON_RECORD(PowerupClass, Powerup, PowerupName, Description, offeredAmount,
                        popupOffered, FreeUsageAmount, Timer, AddStackOnRewarded, ShowOnLevel,
                        isPopup)
  };
  /// The record stored under kUsageKey.
  struct PowerupUsageSave {
    std::vector<PowerupClass> Powerups;
    TESSERA_JSON_RECORD(PowerupUsageSave, Powerups)
  };

  static constexpr const char* kUsageKey = "SavePowerupUsage";
  static platform::Ref<PowerupManager> instance;

  std::string PowerupButtonGround = "PowerupButtonGround";  ///< template: a pick-up on a point
  std::string PowerupButtonUI = "PowerupButtonUI";          ///< template: in the screen holder
  std::string PowerupButtonPopup = "PowerupButtonPopup";    ///< template: a timed popup
  /// The catalogue. Its entries never move once the manager is awake (lists point into it).
  std::vector<PowerupClass> Powerups;
  std::vector<PowerupClass*> ActivePowerups;  ///< kinds whose effect runs (one entry a run)
  bool PowerupsOnGroundActivated = false;
  platform::Ref<PowerupButton> CurrentPopup;
  int DelayBetweenPopups = 30;
  std::vector<platform::Ref<PowerupButton>> PowerupButtons;  ///< ground and screen offers
  std::vector<PowerupClass*> OfferedPowerups;                ///< kinds with a standing offer
  int powerupOfferStartLevel = 3;
  int powerupOfferTimer = 45;
  int powerUpTimeout = 60;

  void Awake() override;
  void Update() override;  ///< the first tick: remote values, then the two offer routines
  void OnDestroy() override;

  void SavePowerupUsage();
  /// The stored counters over the catalogue's. A record that does not decode is logged and
  /// changes nothing; a counter stored below 0 reads as 0.
  void LoadPowerupUsage();
  /// The player took `powerup` through a button: its standing offer and buttons go.
  void PowerupUsed(PowerupClass& powerup);

  /// The effect template of a kind (an inactive copy the manager keeps), or null.
  ::Powerup* TemplateOf(const PowerupClass& entry) const;
  /// The catalogue entry named `name`, or null.
  PowerupClass* Find(const std::string& name);
  /// A run of the kind is under way.
  bool IsActive(const PowerupClass& entry) const;

  /// Starts the kind's effect on the player: a new object from its template (kept with the
  /// level scene), connected to the entry, Init at the player with the entry's Timer. Null when
  /// it cannot start (no template, no player, or a run of the kind already under way).
  ::Powerup* StartEffect(PowerupClass& entry);

  /// Whether offers may be made now: a level on screen, the player at the start level.
  bool OffersAllowed() const;

  Routine OfferPowerup();
  Routine PopupSpawner();
  Routine TimeoutPowerup(PowerupClass* offered);

 private:
  void OnSceneLoaded();
  /// Makes the offer buttons of `entry` where they can go; returns those made.
  std::vector<PowerupButton*> MakeOfferButtons(PowerupClass& entry);
  /// Withdraws every button of the kind named `name` and its standing offer.
  void Withdraw(const std::string& name);
  bool AnyFreePoint() const;
  size_t HolderChildren() const;

  bool started_ = false;
  std::string unreadableText_;  // the stored usage text last found unreadable (said once)
  int sceneHandler_ = -1;
  std::vector<platform::Ref<platform::GameObject>> templates_;  // one inactive copy per kind
};
