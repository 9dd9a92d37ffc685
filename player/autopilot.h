// Autopilot: plays a painting level through the on-screen joystick, as a thumb would: picks a
// colour, fills up at its printer, paints its cells, bins leftovers, until the end; and with
// nothing carried and something affordable in the upgrade shop, walks into its station and buys.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class PixelArt;
class Printer;
class OpenUIPlace;
class Recycler;
class Tile;
class Upgrade;
struct PixelArtColorClass;
namespace platform {
class Joystick;
class UIButton;
}

/// Drives the scene's joystick with Steer / Release and nothing else. What it reads is what the
/// screen shows a player, and only that:
///  - the floor: the level's cells (PixelArt::TileAt / tiles(): position, number `colorId`,
///    painted `Wrapped`), how many cells of each number there are and how many are painted (a
///    colour's `Tiles` and `paintedCount`, a count of the cells in sight), and the floor's
///    placement (the PixelArt object's transform);
///  - printers: position, number label `Id`, label `PercantageText`, markers `Completed`,
///    `Locked`;
///  - recyclers: position;
///  - the upgrade station: position, its marker `New` (something affordable); its shop, once
///    open: each row's money button (shown, interactable) with its price label, and the
///    panel's close button (the button showing the "Close" icon);
///  - powerup offers: the popup on screen (its press area), the buttons in the screen holder
///    and the pick-ups on the floor, each with the kind it offers (its name);
///  - the HUD (UIManager::instance): the colour counters under BackpackColorUIParent (their
///    number and percentage labels), the gauge (BackpackIdenticator: `UI` shown, `Fill`'s
///    amount, `Unlimited` shown) and whether the end-of-level screen (`PaintComplete`) is up;
///  - its own character's position (PlayerController::instance's transform).
/// It finds the level, the printers, the recyclers and the joystick by type in the scene, and
/// keeps time with the frame's clock. It never reads the backpack's lists, the printers' or
/// recyclers' timers and flags, the colours' records or GameManager's flags, and it writes nothing
/// but the joystick and presses nothing but the shop's and the offers' shown buttons. An offer
/// is taken when its kind helps now: the bomb and triple coins while painting, the refill with
/// the backpack emptied, all colours and the big backpack at a printer, the top speed on the way;
/// a pick-up on the floor is walked onto when nothing is carried. Like a player trying them all,
/// it passes on an offer (a popup too) of a kind it has taken more often than another kind of
/// the catalogue.
///
/// The stick maps to the floor as the camera shows it: right runs toward -x, up toward -z.
/// Papers carried are read off the gauge while it shows (at a printer): one print moves the
/// fill by 1 / capacity, so the capacity is the inverse of the last step seen.
class Autopilot : public platform::Behaviour {
 public:
  enum class Phase {
    Looking,     ///< deciding what to do next
    ToPrinter,   ///< walking to the chosen colour's printer
    Filling,     ///< standing in the printer until full or the colour's need is met
    Painting,    ///< walking the carried colour's unpainted cells
    ToRecycler,  ///< walking to a recycler with paper no cell needs
    Recycling,   ///< standing in the recycler until the backpack is empty
    ToShop,      ///< walking to the upgrade station, around the printers
    Shopping,    ///< in the station: buying the cheapest affordable level, then closing
    FromShop,    ///< back around the printers to the picture's side
    ToOffer,     ///< walking onto a powerup lying on the floor
    Done,        ///< the end-of-level screen is up; the stick is released
  };

  /// World units from a station's centre at which the character counts as arrived.
  float arriveDistance = 0.15f;
  /// Seconds at a printer without a paper arriving before that printer is given up.
  float printerPatience = 2.0f;
  /// Seconds at a recycler with the backpack still carrying before the other one is tried.
  float recyclerPatience = 6.0f;
  /// Seconds in the upgrade station without its shop opening before the visit is given up.
  float shopPatience = 3.0f;
  /// Seconds the open shop is looked at before each press (its pop-in, the prices read).
  float shopLookSeconds = 0.6f;
  /// Seconds an offer is looked at before it is pressed.
  float offerLookSeconds = 0.3f;
  /// Seconds of walking toward a pick-up on the floor before it is given up.
  float offerPatience = 6.0f;
  /// Seconds without getting closer to the goal before the autopilot side-steps.
  float stuckSeconds = 0.75f;
  /// Log each change of phase (info lines), for watching a run.
  bool verbose = false;

  Phase phase() const { return phase_; }
  /// The colour number being fetched or painted, or -1.
  int colour() const { return colour_; }
  static const char* PhaseName(Phase phase);

  void OnDisable() override;  ///< lifts the thumb
  void Update() override;

 private:
  // One printer as seen on the floor: where it stands and the number on it.
  struct PrinterView {
    platform::Ref<::Printer> printer;
    int id = -1;
    glm::vec3 position{0.0f};
    const PixelArtColorClass* colour = nullptr;  ///< the floor's cells showing this number
  };
  // One colour counter of the HUD.
  struct Counter {
    int id = -1;
    int percent = -1;  ///< the whole per cent shown, -1 while the label is still blank
  };
  // The gauge of the HUD.
  struct Gauge {
    bool shown = false;
    bool unlimited = false;
    float fill = 0.0f;
  };

  // ---- what the screen shows ----
  bool FindLevel();
  void ReadCounters();
  Gauge ReadGauge() const;
  bool EndScreenShown() const;
  glm::vec3 CharacterPosition() const;
  bool PrinterComplete(const PrinterView& view) const;
  bool PrinterLocked(const PrinterView& view) const;
  bool Carrying(int id) const;
  bool CarriedColourComplete(const Counter& counter) const;
  int UnpaintedCells(int id) const;
  /// The unpainted cell nearest to `from` whose number is carried and not complete, searching
  /// outward ring by ring over the floor's grid; null when there is none.
  const Tile* NearestCarriedCell(const glm::vec3& from) const;
  bool Wanted(const Tile& tile) const;
  /// Where to walk to paint `target`: the edge it shares with a wanted neighbour, or its centre.
  glm::vec3 AimPoint(const Tile& target, const glm::vec3& from) const;

  // ---- the phases ----
  void SetPhase(Phase next);
  void Look();
  void WalkToPrinter();
  void Fill();
  void Paint();
  void WalkToRecycler();
  void Recycle();
  PrinterView* ChoosePrinter();
  /// Where the straight walk into a printer starts: in front of it, on the picture's side.
  glm::vec3 PrinterFront(const PrinterView& view) const;
  Recycler* ChooseRecycler();
  /// Something in the shop can be bought now (its station's marker shows).
  bool ShopHasNews() const;
  /// The way around the printers to and from the station: the x beyond the printers' end
  /// nearer the station, and the z of the lane on the picture's side of them.
  void ShopWay(float& side, float& lane) const;
  void WalkToShop();
  void Shop();
  /// Presses the popup or a screen offer whose kind helps now; true when something was pressed.
  bool TakeOffers();
  /// Whether taking the kind named `name` helps in the phase the autopilot is in.
  bool Helps(const std::string& name) const;
  void WalkToOffer();
  /// Done in the shop: back around the printers.
  void LeaveShop();
  void WalkFromShop();
  /// The shop's shown money button with the lowest price that can be pressed, or null.
  platform::UIButton* CheapestPurchase() const;
  /// The shop panel's close button, or null.
  platform::UIButton* ShopCloseButton() const;

  // ---- the thumb ----
  /// Steers toward a floor point; true once within `tolerance` of it (the stick is released).
  bool SteerTo(const glm::vec3& goal, float tolerance);
  void Push(glm::vec2 deflection);
  void Lift();

  platform::Ref<PixelArt> art_;
  platform::Ref<platform::Joystick> joystick_;
  std::vector<PrinterView> printers_;
  std::vector<platform::Ref<Recycler>> recyclers_;
  std::vector<Counter> counters_;  ///< this frame's colour counters
  std::vector<int> skippedPrinters_;
  glm::vec3 floorCentre_{0.0f};  ///< the mean position of the picture's cells

  float searchCooldown_ = 0.0f;  ///< seconds until the next look for a level
  Phase phase_ = Phase::Looking;
  float phaseTime_ = 0.0f;
  int colour_ = -1;
  PrinterView* printer_ = nullptr;
  platform::Ref<Recycler> recycler_;
  int recyclerTurn_ = 0;
  bool loggedNoRecycler_ = false;

  // The upgrade station, the way to it (around the printers' rows), and whether it was visited
  // since the last painting trip (one visit a trip).
  platform::Ref<OpenUIPlace> station_;
  glm::vec3 shopRoute_[4]{};
  int shopLegs_ = 0;
  int shopLeg_ = 0;
  bool shopVisited_ = false;
  bool shopClosing_ = false;
  float shopLooked_ = 0.0f;  // seconds since the shop opened or the last press

  // Offers: how long the one in view has been looked at, and the pick-up walked to.
  float offerLooked_ = 0.0f;
  platform::Ref<platform::GameObject> offerTarget_;
  std::map<std::string, int> taken_;  // offers pressed, by kind
  /// Taken no more often than the least taken kind of the catalogue.
  bool WantsMore(const std::string& name) const;

  // On the way in: on the straight line into the printer; walks out and in again so far.
  bool onLane_ = false;
  int reentries_ = 0;
  // At the printer: the need, and what the gauge showed.
  int need_ = 0;
  float lastFill_ = -1.0f;
  int capacity_ = 0;
  float sinceLastPrint_ = 0.0f;

  // Painting: the cell walked to, and the way out and back in when it was entered too early.
  const Tile* target_ = nullptr;
  float closeTime_ = 0.0f;
  bool leaving_ = false;
  glm::vec3 leaveGoal_{0.0f};
  const Tile* enteredEarly_ = nullptr;  ///< the last cell stepped off to be entered again
  std::vector<const Tile*> refused_;    ///< cells still unpainted after that, this trip

  // Getting unstuck: the best distance to the goal so far and the side-step under way.
  glm::vec3 goal_{1e9f};
  float bestDistance_ = 0.0f;
  float sinceCloser_ = 0.0f;
  float sidestepTime_ = 0.0f;
  glm::vec2 sidestep_{0.0f};
  bool sidestepLeft_ = false;
  bool pushing_ = false;
};
