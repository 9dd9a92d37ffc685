// Autopilot: reading the screen (floor, printers, recyclers, HUD), the cycle of phases from a
// printer to the colour's cells and on to a recycler, and the thumb on the joystick.
#include "player/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "level/pixel_art.h"
#include "level/tile.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "player/backpack_color_ui.h"
#include "player/backpack_identicator.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "player/recycler.h"
#include "powerups/powerup_button.h"
#include "powerups/powerup_manager.h"
#include "stations/trigger_stations.h"
#include "stations/upgrade_shop.h"

namespace {

// Closer than this to a cell's centre, the character stands on it (world units).
constexpr float kOnCell = 0.2f;
// Seconds standing on an unpainted cell of a carried colour before concluding that it was
// entered before its paper was carried, so it must be left and entered again.
constexpr float kEnteredEarlySeconds = 0.25f;
// How far to step off such a cell, toward the printers' side of the floor (+z), world units.
constexpr float kStepOff = 1.6f;
// A side-step around whatever blocks the way lasts this long (seconds).
constexpr float kSidestepSeconds = 0.4f;
// Getting closer by less than this (world units) does not count as progress.
constexpr float kProgress = 0.05f;
// With the unlimited sign shown the gauge gives no count: stand this long, plus a little per
// cell still to paint, as a player watching the stack would.
constexpr float kUnlimitedBaseSeconds = 0.3f;
constexpr float kUnlimitedPerCell = 0.05f;
// Seconds between two looks for a level while none is on the floor.
constexpr float kSearchSeconds = 0.25f;
// A gauge this full is full.
constexpr float kFull = 0.9999f;
// A printer is walked into straight from the picture's side, from this far in front of it, so
// the character is inside no other printer when it enters (world units).
constexpr float kPrinterFront = 1.6f;
// Within this of the line into the printer, sideways, the character is on its way in.
constexpr float kOnLane = 0.2f;
// Seconds in a printer without its gauge showing before walking out and in again, and how
// many times before the printer is given up.
constexpr float kNoGaugeSeconds = 0.3f;
constexpr int kReentries = 2;
// On the way to the upgrade station the character crosses the floor this far on the picture's
// side of the first printer row, clear of every printer (world units).
constexpr float kShopLane = 3.0f;
// Farther than this from the station (sideways, or before it), the way to it goes around the
// printers, this far beyond the outermost one (world units).
constexpr float kShopDirect = 1.5f;
constexpr float kShopSide = 2.2f;

// A number label: optional leading '%', then decimal digits. False when it holds no number.
bool ReadNumber(const std::string& text, int& value) {
  size_t i = 0;
  if (i < text.size() && text[i] == '%') ++i;
  if (i >= text.size()) return false;
  int number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  value = number;
  return true;
}

bool Shown(const platform::Ref<platform::GameObject>& object) {
  return object && object->activeInHierarchy();
}

// The stick deflection that runs the character along a floor direction (x, z): the controller
// runs right toward -x and up toward -z.
glm::vec2 StickFor(glm::vec2 floorDirection) {
  return glm::vec2(-floorDirection.x, -floorDirection.y);
}

float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

const char* Autopilot::PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Looking:
      return "looking";
    case Phase::ToPrinter:
      return "to printer";
    case Phase::Filling:
      return "filling";
    case Phase::Painting:
      return "painting";
    case Phase::ToRecycler:
      return "to recycler";
    case Phase::Recycling:
      return "recycling";
    case Phase::ToShop:
      return "to shop";
    case Phase::Shopping:
      return "shopping";
    case Phase::FromShop:
      return "from shop";
    case Phase::ToOffer:
      return "to offer";
    case Phase::Done:
      return "done";
  }
  return "?";
}

void Autopilot::OnDisable() {
  Lift();
}

void Autopilot::Update() {
  if (!FindLevel()) {
    Lift();
    return;
  }
  if (EndScreenShown()) {
    SetPhase(Phase::Done);
    Lift();
    return;
  }
  if (phase_ == Phase::Done) SetPhase(Phase::Looking);
  ReadCounters();
  phaseTime_ += world().time().deltaTime;
  TakeOffers();
  switch (phase_) {
    case Phase::Looking:
      Look();
      break;
    case Phase::ToPrinter:
      WalkToPrinter();
      break;
    case Phase::Filling:
      Fill();
      break;
    case Phase::Painting:
      Paint();
      break;
    case Phase::ToRecycler:
      WalkToRecycler();
      break;
    case Phase::Recycling:
      Recycle();
      break;
    case Phase::ToShop:
      WalkToShop();
      break;
    case Phase::Shopping:
      Shop();
      break;
    case Phase::FromShop:
      WalkFromShop();
      break;
    case Phase::ToOffer:
      WalkToOffer();
      break;
    case Phase::Done:
      break;
  }
}

// ---- what the screen shows ------------------------------------------------------------------

bool Autopilot::FindLevel() {
  if (art_ && joystick_) return true;
  // Looking around the scene is not free: a few times a second until a level shows up.
  searchCooldown_ -= world().time().unscaledDeltaTime;
  if (searchCooldown_ > 0.0f) return false;
  searchCooldown_ = kSearchSeconds;
  // A new level (or none yet): forget everything seen on the last one.
  printers_.clear();
  recyclers_.clear();
  printer_ = nullptr;
  recycler_.Reset();
  station_.Reset();
  shopVisited_ = false;
  target_ = nullptr;
  refused_.clear();
  phase_ = Phase::Looking;
  PixelArt* art = world().FindObjectOfType<PixelArt>();
  platform::Joystick* joystick = world().FindObjectOfType<platform::Joystick>();
  if (!art || art->tiles().empty() || !joystick) return false;
  std::vector<Printer*> printers = world().FindObjectsOfType<Printer>();
  if (printers.empty()) return false;

  for (Printer* printer : printers) {
    PrinterView view;
    view.printer = printer;
    if (!printer->Id || !ReadNumber(printer->Id->text, view.id)) continue;
    view.position = printer->transform().position();
    printers_.push_back(std::move(view));
  }
  for (PrinterView& view : printers_)
    for (const auto& colour : art->ColorClasses)
      if (colour->id == view.id) view.colour = colour.get();
  glm::vec3 sum(0.0f);
  for (const Tile& tile : art->tiles()) sum += tile.position();
  floorCentre_ = sum / static_cast<float>(art->tiles().size());
  for (Recycler* recycler : world().FindObjectsOfType<Recycler>())
    recyclers_.emplace_back(recycler);
  if (OpenUIPlace* station = world().FindObjectOfType<OpenUIPlace>()) station_ = station;
  counters_.reserve(32);
  skippedPrinters_.reserve(printers_.size());
  refused_.reserve(16);
  art_ = art;
  joystick_ = joystick;
  return true;
}

void Autopilot::ReadCounters() {
  counters_.clear();
  UIManager* ui = UIManager::instance.get();
  if (!ui || !ui->BackpackColorUIParent) return;
  for (platform::Transform* child : ui->BackpackColorUIParent->transform().children()) {
    platform::GameObject& object = child->gameObject();
    if (!object.activeInHierarchy()) continue;
    const BackpackColorUI* counter = object.GetComponent<BackpackColorUI>();
    if (!counter || !counter->ColorNumber) continue;
    Counter seen;
    if (!ReadNumber(counter->ColorNumber->text, seen.id)) continue;
    if (counter->ColorPercentage) ReadNumber(counter->ColorPercentage->text, seen.percent);
    if (counters_.size() < counters_.capacity()) counters_.push_back(seen);
  }
}

Autopilot::Gauge Autopilot::ReadGauge() const {
  Gauge gauge;
  UIManager* ui = UIManager::instance.get();
  const BackpackIdenticator* identicator = ui ? ui->BackpackIdenticator.get() : nullptr;
  if (!identicator) return gauge;
  gauge.shown = Shown(identicator->UI);
  gauge.unlimited = Shown(identicator->Unlimited);
  if (identicator->Fill) gauge.fill = identicator->Fill->fillAmount;
  return gauge;
}

bool Autopilot::EndScreenShown() const {
  UIManager* ui = UIManager::instance.get();
  return ui && ui->PaintComplete && ui->PaintComplete->gameObject().activeInHierarchy();
}

glm::vec3 Autopilot::CharacterPosition() const {
  PlayerController* player = PlayerController::instance.get();
  return player ? player->transform().position() : glm::vec3(0.0f);
}

bool Autopilot::PrinterComplete(const PrinterView& view) const {
  const Printer* printer = view.printer.get();
  if (!printer) return true;
  if (Shown(printer->Completed)) return true;
  int percent = -1;
  return printer->PercantageText && ReadNumber(printer->PercantageText->text, percent) &&
         percent >= 100;
}

bool Autopilot::PrinterLocked(const PrinterView& view) const {
  const Printer* printer = view.printer.get();
  return !printer || Shown(printer->Locked);
}

bool Autopilot::Carrying(int id) const {
  for (const Counter& counter : counters_)
    if (counter.id == id) return true;
  return false;
}

bool Autopilot::CarriedColourComplete(const Counter& counter) const {
  return counter.percent >= 100;
}

int Autopilot::UnpaintedCells(int id) const {
  for (const PrinterView& view : printers_) {
    if (view.id != id || !view.colour) continue;
    return static_cast<int>(view.colour->Tiles.size()) - view.colour->paintedCount;
  }
  return 0;
}

bool Autopilot::Wanted(const Tile& tile) const {
  if (tile.Wrapped) return false;
  bool carried = false;
  for (const Counter& counter : counters_)
    if (counter.id == tile.colorId && !CarriedColourComplete(counter)) carried = true;
  if (!carried) return false;
  return std::find(refused_.begin(), refused_.end(), &tile) == refused_.end();
}

const Tile* Autopilot::NearestCarriedCell(const glm::vec3& from) const {
  const PixelArt* art = art_.get();
  if (!art || art->width() <= 0 || art->height() <= 0) return nullptr;
  // Grid coordinates: a cell (column, row) lies at local (-column, 0, -row) on the floor.
  const glm::vec3 local = art->transform().InverseTransformPoint(from);
  const float column = -local.x;
  const float row = -local.z;
  const int width = art->width();
  const int height = art->height();
  const int c0 = std::clamp(static_cast<int>(std::lround(column)), 0, width - 1);
  const int r0 = std::clamp(static_cast<int>(std::lround(row)), 0, height - 1);

  const Tile* best = nullptr;
  float bestSquared = std::numeric_limits<float>::max();
  auto consider = [&](int c, int r) {
    const Tile* tile = art->TileAt(c, r);
    if (!tile || !Wanted(*tile)) return;
    const float dc = static_cast<float>(c) - column;
    const float dr = static_cast<float>(r) - row;
    const float squared = dc * dc + dr * dr;
    if (squared < bestSquared) {
      bestSquared = squared;
      best = tile;
    }
  };
  // Every cell of ring k lies at least k - 0.5 cells from the character's place clamped onto
  // the grid, and so at least that far from the character: the search stops once that bound
  // passes the best distance found.
  const int rings = std::max(width, height);
  for (int k = 0; k <= rings; ++k) {
    const float bound = static_cast<float>(k) - 0.5f;
    if (best && bound > 0.0f && bound * bound > bestSquared) break;
    if (k == 0) {
      consider(c0, r0);
      continue;
    }
    const int left = c0 - k, right = c0 + k, top = r0 - k, bottom = r0 + k;
    const int firstColumn = std::max(left, 0), lastColumn = std::min(right, width - 1);
    if (top >= 0)
      for (int c = firstColumn; c <= lastColumn; ++c) consider(c, top);
    if (bottom < height)
      for (int c = firstColumn; c <= lastColumn; ++c) consider(c, bottom);
    const int firstRow = std::max(top + 1, 0), lastRow = std::min(bottom - 1, height - 1);
    if (left >= 0)
      for (int r = firstRow; r <= lastRow; ++r) consider(left, r);
    if (right < width)
      for (int r = firstRow; r <= lastRow; ++r) consider(right, r);
  }
  return best;
}

// ---- the phases -----------------------------------------------------------------------------

void Autopilot::SetPhase(Phase next) {
  if (next == phase_) return;
  if (verbose)
    platform::LogInfo(std::string("Autopilot: ") + PhaseName(phase_) + " -> " + PhaseName(next) +
                      " (colour " + std::to_string(colour_) + ", " +
                      std::to_string(world().time().time) + " s)");
  phase_ = next;
  phaseTime_ = 0.0f;
  if (next == Phase::Painting) shopVisited_ = false;  // after this trip the shop may be visited
}

void Autopilot::Look() {
  Lift();
  if (!counters_.empty()) {
    // Paper is carried: paint while a carried colour still has cells, else bin it.
    target_ = NearestCarriedCell(CharacterPosition());
    if (target_) {
      colour_ = target_->colorId;
      closeTime_ = 0.0f;
      leaving_ = false;
      SetPhase(Phase::Painting);
    } else {
      recycler_.Reset();
      SetPhase(Phase::ToRecycler);
    }
    return;
  }
  // A powerup lying on the floor: walked onto while nothing is carried.
  if (PowerupManager* powerups = PowerupManager::instance.get()) {
    for (const auto& button : powerups->PowerupButtons) {
      if (!button || !button->gameObject().activeInHierarchy() || !button->canInteract) continue;
      if (button->gameObject().GetComponent<platform::RectTransform>()) continue;  // on screen
      offerTarget_ = button->gameObject();
      SetPhase(Phase::ToOffer);
      return;
    }
  }
  if (!shopVisited_ && ShopHasNews()) {
    // Around the printers: out to the lane on the picture's side, along it, then straight in.
    const glm::vec3 at = CharacterPosition();
    const glm::vec3 goal = station_->transform().position();
    float side = 0.0f;
    float lane = 0.0f;
    ShopWay(side, lane);
    shopLegs_ = 0;
    shopLeg_ = 0;
    // Down past the printers' nearer end, then across to the station.
    if (std::abs(at.x - goal.x) > kShopDirect || at.z < goal.z - kShopDirect) {
      shopRoute_[shopLegs_++] = glm::vec3(at.x, 0.0f, std::min(at.z, lane));
      shopRoute_[shopLegs_++] = glm::vec3(side, 0.0f, lane);
      shopRoute_[shopLegs_++] = glm::vec3(side, 0.0f, goal.z);
    }
    shopRoute_[shopLegs_++] = goal;
    shopClosing_ = false;
    shopLooked_ = 0.0f;
    SetPhase(Phase::ToShop);
    return;
  }
  printer_ = ChoosePrinter();
  if (!printer_) return;  // every printer is complete or locked for now
  colour_ = printer_->id;
  onLane_ = false;
  reentries_ = 0;
  SetPhase(Phase::ToPrinter);
}

Autopilot::PrinterView* Autopilot::ChoosePrinter() {
  const glm::vec3 at = CharacterPosition();
  for (int pass = 0; pass < 2; ++pass) {
    PrinterView* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (PrinterView& view : printers_) {
      if (PrinterComplete(view) || PrinterLocked(view)) continue;
      if (std::find(skippedPrinters_.begin(), skippedPrinters_.end(), view.id) !=
          skippedPrinters_.end())
        continue;
      const float distance = FlatDistance(at, view.position);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = &view;
      }
    }
    if (best) return best;
    skippedPrinters_.clear();  // every open printer was given up on: try them all again
  }
  return nullptr;
}

glm::vec3 Autopilot::PrinterFront(const PrinterView& view) const {
  const float side = floorCentre_.z < view.position.z ? -1.0f : 1.0f;
  return view.position + glm::vec3(0.0f, 0.0f, side * kPrinterFront);
}

void Autopilot::WalkToPrinter() {
  if (!printer_ || !counters_.empty() || PrinterComplete(*printer_) || PrinterLocked(*printer_)) {
    SetPhase(Phase::Looking);
    return;
  }
  const glm::vec3 front = PrinterFront(*printer_);
  if (!onLane_) {
    const glm::vec3 at = CharacterPosition();
    const float along = (at.z - front.z) * (printer_->position.z - front.z);
    onLane_ = std::abs(at.x - front.x) < kOnLane && along >= 0.0f &&
              std::abs(at.z - front.z) <= kPrinterFront;
    if (!onLane_) {
      onLane_ = SteerTo(front, kOnLane);
      return;
    }
  }
  // The gauge comes up as the character steps into the printer: stand right there (the way out
  // is then short too). With the unlimited sign the gauge always shows: walk to the centre.
  const Gauge gauge = ReadGauge();
  const bool taken = gauge.shown && !gauge.unlimited && counters_.empty();
  if (taken) {
    Lift();
  } else if (!SteerTo(printer_->position, arriveDistance)) {
    return;
  }
  need_ = UnpaintedCells(printer_->id);
  lastFill_ = -1.0f;
  sinceLastPrint_ = 0.0f;
  refused_.clear();
  SetPhase(Phase::Filling);
}

void Autopilot::Fill() {
  Lift();
  if (!printer_ || PrinterComplete(*printer_) || PrinterLocked(*printer_)) {
    SetPhase(Phase::Looking);
    return;
  }
  const Gauge gauge = ReadGauge();
  const float dt = world().time().deltaTime;
  bool done = false;
  if (!gauge.shown) {
    if (phaseTime_ > kNoGaugeSeconds && counters_.empty()) {
      // Not taken in by the printer: walk out in front of it and in again, a couple of times.
      onLane_ = false;
      if (++reentries_ > kReentries) {
        reentries_ = 0;
        skippedPrinters_.push_back(printer_->id);
        SetPhase(Phase::Looking);
      } else {
        SetPhase(Phase::ToPrinter);
      }
      return;
    }
    sinceLastPrint_ += dt;
  } else if (gauge.unlimited) {
    done = phaseTime_ > kUnlimitedBaseSeconds + kUnlimitedPerCell * static_cast<float>(need_);
  } else {
    if (lastFill_ >= 0.0f && gauge.fill > lastFill_) {
      capacity_ = static_cast<int>(std::lround(1.0f / (gauge.fill - lastFill_)));
      sinceLastPrint_ = 0.0f;
    } else {
      sinceLastPrint_ += dt;
    }
    lastFill_ = gauge.fill;
    const int carried =
        capacity_ > 0 ? static_cast<int>(std::lround(gauge.fill * static_cast<float>(capacity_)))
                      : 0;
    done = gauge.fill >= kFull || (capacity_ > 0 && carried >= need_);
  }
  if (done) {
    target_ = nullptr;
    SetPhase(Phase::Painting);
    return;
  }
  if (sinceLastPrint_ > printerPatience) {
    // Nothing arrives: carry what came, or give this printer up for another.
    if (!counters_.empty()) {
      SetPhase(Phase::Painting);
    } else {
      skippedPrinters_.push_back(printer_->id);
      SetPhase(Phase::Looking);
    }
  }
}

void Autopilot::Paint() {
  if (counters_.empty()) {  // the last paper is laid
    SetPhase(Phase::Looking);
    return;
  }
  const glm::vec3 at = CharacterPosition();
  if (leaving_) {
    if (SteerTo(leaveGoal_, kOnCell)) leaving_ = false;
    return;
  }
  if (!target_ || !Wanted(*target_)) {
    target_ = NearestCarriedCell(at);
    closeTime_ = 0.0f;
  }
  if (!target_) {
    // Paper left that no cell needs.
    recycler_.Reset();
    SetPhase(Phase::ToRecycler);
    return;
  }
  colour_ = target_->colorId;
  const glm::vec3 aim = AimPoint(*target_, at);
  if (FlatDistance(at, aim) < kOnCell) {
    closeTime_ += world().time().deltaTime;
    if (closeTime_ > kEnteredEarlySeconds) {
      // Standing on it without painting it: it was entered before its paper was carried. Step
      // off and come back once; a cell that still refuses is left for a later trip.
      if (enteredEarly_ == target_) {
        if (refused_.size() < refused_.capacity()) refused_.push_back(target_);
        target_ = nullptr;
      } else {
        enteredEarly_ = target_;
        leaving_ = true;
        leaveGoal_ = target_->position() + glm::vec3(0.0f, 0.0f, kStepOff);
      }
      closeTime_ = 0.0f;
      return;
    }
  }
  SteerTo(aim, 0.05f);
}

glm::vec3 Autopilot::AimPoint(const Tile& target, const glm::vec3& from) const {
  // The character is wider than half a cell: on the edge between two wanted cells it paints
  // both. Of the target's wanted neighbours, take the one most across the way there, so a run
  // sweeps along the line between two rows (or columns).
  const glm::vec3 centre = target.position();
  const PixelArt* art = art_.get();
  if (!art) return centre;
  glm::vec2 way(centre.x - from.x, centre.z - from.z);
  const float length = glm::length(way);
  way = length > 1e-4f ? way / length : glm::vec2(0.0f);
  const int column = static_cast<int>(std::lround(-target.localPosition.x));
  const int row = static_cast<int>(std::lround(-target.localPosition.z));
  static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const Tile* partner = nullptr;
  float bestAlong = 2.0f;
  for (const auto& step : kSteps) {
    const Tile* neighbour = art->TileAt(column + step[0], row + step[1]);
    if (!neighbour || !Wanted(*neighbour)) continue;
    const glm::vec3 offset = neighbour->position() - centre;
    glm::vec2 across(offset.x, offset.z);
    const float size = glm::length(across);
    if (size < 1e-4f) continue;
    const float along = std::abs(glm::dot(across / size, way));
    if (along < bestAlong) {
      bestAlong = along;
      partner = neighbour;
    }
  }
  return partner ? (centre + partner->position()) * 0.5f : centre;
}

Recycler* Autopilot::ChooseRecycler() {
  if (recyclers_.empty()) {
    for (Recycler* recycler : world().FindObjectsOfType<Recycler>())
      recyclers_.emplace_back(recycler);
  }
  // The nearest first; each retry moves on to the next nearest.
  const glm::vec3 at = CharacterPosition();
  std::vector<platform::Ref<Recycler>>& all = recyclers_;
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& r) { return !r; }), all.end());
  if (all.empty()) return nullptr;
  std::sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
    return FlatDistance(at, a->transform().position()) <
           FlatDistance(at, b->transform().position());
  });
  return all[static_cast<size_t>(recyclerTurn_) % all.size()].get();
}

void Autopilot::WalkToRecycler() {
  if (counters_.empty()) {
    SetPhase(Phase::Looking);
    return;
  }
  if (!recycler_) recycler_ = ChooseRecycler();
  if (!recycler_) {
    Lift();
    if (!loggedNoRecycler_) {
      platform::LogError("Autopilot: paper left over and no recycler on the floor to take it");
      loggedNoRecycler_ = true;
    }
    return;
  }
  if (SteerTo(recycler_->transform().position(), arriveDistance)) SetPhase(Phase::Recycling);
}

void Autopilot::Recycle() {
  Lift();
  if (counters_.empty()) {
    SetPhase(Phase::Looking);
    return;
  }
  if (!recycler_ || phaseTime_ > recyclerPatience) {
    ++recyclerTurn_;
    recycler_.Reset();
    SetPhase(Phase::ToRecycler);
  }
}

bool Autopilot::Helps(const std::string& name) const {
  if (name == "PaintBomb" || name == "X3Money") return phase_ == Phase::Painting;
  if (name == "FillAgain") return counters_.empty() && phase_ == Phase::ToPrinter;
  if (name == "AllColorsInOne" || name == "InfiniteBackpack") return phase_ == Phase::Filling;
  if (name == "RunMaxSpeed") return phase_ == Phase::ToPrinter || phase_ == Phase::ToRecycler;
  return true;
}

bool Autopilot::WantsMore(const std::string& name) const {
  const PowerupManager* powerups = PowerupManager::instance.get();
  if (!powerups) return true;
  int least = std::numeric_limits<int>::max();
  for (const PowerupManager::PowerupClass& kind : powerups->Powerups) {
    const auto found = taken_.find(kind.PowerupName);
    least = std::min(least, found == taken_.end() ? 0 : found->second);
  }
  const auto mine = taken_.find(name);
  return (mine == taken_.end() ? 0 : mine->second) <= least;
}

bool Autopilot::TakeOffers() {
  PowerupManager* powerups = PowerupManager::instance.get();
  if (!powerups) return false;
  platform::UIButton* press = nullptr;
  std::string kind;
  // The popup first: it only comes when its kind is useful.
  if (PowerupButton* popup = powerups->CurrentPopup.get();
      popup && popup->gameObject().activeInHierarchy() && popup->canInteract &&
      popup->ConnectedPowerup && WantsMore(popup->ConnectedPowerup->PowerupName)) {
    if (auto* timed = popup->gameObject().GetComponent<PowerupPopup>(); timed && timed->Button) {
      press = timed->Button.get();
      kind = popup->ConnectedPowerup->PowerupName;
    }
  }
  if (!press) {
    for (const auto& button : powerups->PowerupButtons) {
      if (!button || !button->canInteract || !button->ConnectedPowerup) continue;
      if (!button->gameObject().activeInHierarchy()) continue;
      const std::string& name = button->ConnectedPowerup->PowerupName;
      auto* face = button->gameObject().GetComponentInChildren<platform::UIButton>();
      if (face && face->isActiveAndEnabled() && Helps(name) && WantsMore(name)) {
        press = face;
        kind = name;
        break;
      }
    }
  }
  if (!press) {
    offerLooked_ = 0.0f;
    return false;
  }
  offerLooked_ += world().time().unscaledDeltaTime;
  if (offerLooked_ < offerLookSeconds) return false;
  offerLooked_ = 0.0f;
  if (verbose) platform::LogInfo("Autopilot: takes " + kind);
  if (!press->Press()) return false;
  ++taken_[kind];
  return true;
}

void Autopilot::WalkToOffer() {
  platform::GameObject* target = offerTarget_.get();
  if (!target || !target->activeInHierarchy() || !counters_.empty() ||
      phaseTime_ > offerPatience) {
    offerTarget_.Reset();
    SetPhase(Phase::Looking);
    return;
  }
  if (SteerTo(target->transform().position(), arriveDistance)) {
    // On it: the pick-up takes itself (or waits for its video); give it a moment.
    if (phaseTime_ > offerPatience * 0.5f) SetPhase(Phase::Looking);
  }
}

bool Autopilot::ShopHasNews() const {
  const OpenUIPlace* station = station_.get();
  return station && Shown(station->New);
}

void Autopilot::ShopWay(float& side, float& lane) const {
  const glm::vec3 goal = station_ ? station_->transform().position() : glm::vec3(0.0f);
  lane = goal.z;
  float left = goal.x;
  float right = goal.x;
  for (const PrinterView& view : printers_) {
    lane = std::min(lane, view.position.z);
    left = std::min(left, view.position.x);
    right = std::max(right, view.position.x);
  }
  lane -= kShopLane;
  side = goal.x - left < right - goal.x ? left - kShopSide : right + kShopSide;
}

void Autopilot::LeaveShop() {
  shopVisited_ = true;
  float side = 0.0f;
  float lane = 0.0f;
  ShopWay(side, lane);
  const glm::vec3 at = CharacterPosition();
  shopLegs_ = 0;
  shopLeg_ = 0;
  shopRoute_[shopLegs_++] = glm::vec3(side, 0.0f, at.z);
  shopRoute_[shopLegs_++] = glm::vec3(side, 0.0f, lane);
  SetPhase(Phase::FromShop);
}

void Autopilot::WalkFromShop() {
  if (shopLeg_ >= shopLegs_) {
    SetPhase(Phase::Looking);
    return;
  }
  if (SteerTo(shopRoute_[shopLeg_], 0.5f) && ++shopLeg_ == shopLegs_) SetPhase(Phase::Looking);
}

void Autopilot::WalkToShop() {
  if (!counters_.empty() || !ShopHasNews() || shopLeg_ >= shopLegs_) {
    SetPhase(Phase::Looking);
    return;
  }
  const bool last = shopLeg_ == shopLegs_ - 1;
  if (!SteerTo(shopRoute_[shopLeg_], last ? arriveDistance : 0.5f)) return;
  if (++shopLeg_ == shopLegs_) SetPhase(Phase::Shopping);
}

platform::UIButton* Autopilot::CheapestPurchase() const {
  const OpenUIPlace* station = station_.get();
  const UIMenu* menu = station ? station->TargetUI.get() : nullptr;
  if (!menu || !Shown(menu->UI)) return nullptr;
  platform::UIButton* best = nullptr;
  int bestPrice = std::numeric_limits<int>::max();
  for (Upgrade* row : menu->UI->GetComponentsInChildren<Upgrade>()) {
    platform::UIButton* button = row->MoneyButton.get();
    int price = 0;
    if (!button || !button->interactable || !button->gameObject().activeInHierarchy()) continue;
    if (!row->UpgradeCostText || !ReadNumber(row->UpgradeCostText->text, price)) continue;
    if (price < bestPrice) {
      bestPrice = price;
      best = button;
    }
  }
  return best;
}

platform::UIButton* Autopilot::ShopCloseButton() const {
  const OpenUIPlace* station = station_.get();
  const UIMenu* menu = station ? station->TargetUI.get() : nullptr;
  if (!menu || !Shown(menu->UI)) return nullptr;
  for (platform::UIButton* button : menu->UI->GetComponentsInChildren<platform::UIButton>()) {
    const platform::Transform* icon = button->transform().Find("Icon");
    const platform::UIImage* image =
        icon ? icon->gameObject().GetComponent<platform::UIImage>() : nullptr;
    if (image && image->sprite == "Close" && button->gameObject().activeInHierarchy())
      return button;
  }
  return nullptr;
}

void Autopilot::Shop() {
  Lift();
  const OpenUIPlace* station = station_.get();
  const UIMenu* menu = station ? station->TargetUI.get() : nullptr;
  const bool open = menu && Shown(menu->UI);
  if (!open) {
    // Not open yet (the station's countdown), or closed after the visit.
    if (shopClosing_ || phaseTime_ > shopPatience) LeaveShop();
    return;
  }
  if (shopClosing_) return;  // the panel fades out
  shopLooked_ += world().time().unscaledDeltaTime;
  if (shopLooked_ < shopLookSeconds) return;
  shopLooked_ = 0.0f;
  if (platform::UIButton* buy = CheapestPurchase()) {
    if (verbose)
      platform::LogInfo("Autopilot: buys " + buy->transform().parent()->gameObject().name());
    buy->Press();
    return;
  }
  platform::UIButton* close = ShopCloseButton();
  if (close && close->Press()) {
    shopClosing_ = true;
  } else if (phaseTime_ > shopPatience * 2.0f) {
    LeaveShop();  // nothing to press: leave it be
  }
}

// ---- the thumb ------------------------------------------------------------------------------

bool Autopilot::SteerTo(const glm::vec3& goal, float tolerance) {
  const glm::vec3 at = CharacterPosition();
  const glm::vec2 toGoal(goal.x - at.x, goal.z - at.z);
  const float distance = glm::length(toGoal);
  if (distance <= tolerance) {
    Lift();
    return true;
  }
  const float dt = world().time().deltaTime;
  if (goal != goal_) {
    goal_ = goal;
    bestDistance_ = distance;
    sinceCloser_ = 0.0f;
    sidestepTime_ = 0.0f;
  } else if (distance < bestDistance_ - kProgress) {
    bestDistance_ = distance;
    sinceCloser_ = 0.0f;
  } else {
    sinceCloser_ += dt;
  }
  if (sidestepTime_ > 0.0f) {
    sidestepTime_ -= dt;
    Push(sidestep_);
    return false;
  }
  const glm::vec2 direction = toGoal / distance;
  if (sinceCloser_ > stuckSeconds) {
    // Something is in the way: step to one side for a moment, the other side next time.
    sidestepLeft_ = !sidestepLeft_;
    const glm::vec2 across =
        sidestepLeft_ ? glm::vec2(-direction.y, direction.x) : glm::vec2(direction.y, -direction.x);
    sidestep_ = StickFor(across);
    sidestepTime_ = kSidestepSeconds;
    sinceCloser_ = 0.0f;
    bestDistance_ = distance;
  }
  Push(StickFor(direction));
  return false;
}

void Autopilot::Push(glm::vec2 deflection) {
  if (!joystick_) return;
  joystick_->Steer(deflection);
  pushing_ = true;
}

void Autopilot::Lift() {
  if (!pushing_) return;
  if (joystick_) joystick_->Release();
  pushing_ = false;
}
