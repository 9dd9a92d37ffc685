// Printer: its creation (colour, number, tint, first counter, print interval), the counter that
// turns the colour's painted cells into a percentage, and printing paper into the backpack.
#include "player/printer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/physics/character_controller.h"
#include "player/backpack.h"
#include "player/backpack_identicator.h"
#include "player/paper_flight.h"
#include "player/player_controller.h"
#include "services/remote_settings.h"
#include "stations/audio_manager.h"

void Printer::Awake() {
  if (!ColorClass) {
    platform::LogError("Printer: activated without a colour; it stays blank");
    return;
  }
  if (PrinterColor) PrinterColor->material(1).color = ColorClass->Color;
  if (Id) Id->text = std::to_string(ColorClass->id);
  if (Clockwise) Clockwise->color = ColorClass->Color;
  UpdateCounter();
  collectTimer = remote::Read(remote::kStackFillRatio);
}

void Printer::UpdateCounter() {
  if (!ColorClass) return;
  const size_t cells = ColorClass->Tiles.size();
  ColorClass->Percantage = cells == 0 ? 0.0f
                                      : static_cast<float>(ColorClass->paintedCount) /
                                            static_cast<float>(cells) * 100.0f;
  if (PercantageText)
    PercantageText->text =
        "%" + std::to_string(static_cast<long long>(std::floor(ColorClass->Percantage)));
  if (Clockwise) Clockwise->fillAmount = ColorClass->Percantage / 100.0f;
}

// ---- printing -------------------------------------------------------------------------------

namespace {

// Where each print places the printer's moving part (its local position), as the press moves.
constexpr glm::vec3 kPressPosition{-0.01153f, 0.00051f, -0.00479f};
// The sheet lands turned by a whole number of degrees in [-10, 9] about the vertical.
constexpr int kTurnLow = -10;
constexpr int kTurnHighExclusive = 10;
// Added to (and taken back from) the printer's floating interface while the player is inside.
constexpr float kUiGrowth = 1.0f / 3.0f;
constexpr float kUiGrowthSeconds = 0.5f;

void Show(const platform::Ref<platform::GameObject>& object, bool value) {
  if (object) object->SetActive(value);
}

void ClearReturningHome() {
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->CurrentLevel && gm->CurrentLevel->CurrentPixelart)
    gm->CurrentLevel->CurrentPixelart->ReturningHome = false;
}

BackpackIdenticator* Gauge() {
  UIManager* ui = UIManager::instance.get();
  return ui ? ui->BackpackIdenticator.get() : nullptr;
}

// Whether a printer other than `self` still has the player inside (and, with `printing`, has
// started printing for this visit). Neighbouring volumes overlap the character's width, so the
// next printer's entry comes before the last one's exit: an exit must not undo what the
// printer the player is now in still holds.
bool AnotherPrinterHolds(const Printer& self, bool printing) {
  return self.world().AnyObjectOfType<Printer>([&](const Printer& printer) {
    return &printer != &self && printer.infield && (!printing || printer.Grabbing);
  });
}

}  // namespace

void Printer::Update() {
  if (!ColorClass) return;
  if (ColorClass->Percantage == 100.0f) {
    // Complete for good; the lock markers keep their last state.
    Show(Completed, true);
    if (PercantageText) PercantageText->gameObject().SetActive(false);
    return;
  }
  Show(Completed, false);
  if (PercantageText) PercantageText->gameObject().SetActive(true);

  Backpack* backpack = PlayerController::CurrentBackpack();
  GameManager* gm = GameManager::instance.get();
  // Paper of another colour blocks the printer, unless every printer takes every colour.
  const bool blocked = Lock || (backpack && !backpack->PaperTiles.empty() &&
                                !(gm && gm->AllColorsInOne) && !backpack->FindColor(ColorClass));
  Show(Locked, blocked);
  Show(Unlocked, !blocked);
  if (blocked || !infield || !backpack) return;
  if (static_cast<int>(backpack->PaperTiles.size()) >= backpack->BackpackCapacity) return;
  // Printing starts only while the player stands still; once started it goes on while the
  // player walks about inside.
  if (PlayerController::CurrentSpeed() != 0.0f && !Grabbing) return;
  Grabbing = true;

  // A printing frame spends collectTimer and adds no time of its own: at most one paper a frame.
  if (timer > collectTimer) {
    timer -= collectTimer;
    if (PlayerController* player = PlayerController::Current()) player->InPrinterFilling = true;
    StartRoutine(Print());
  } else {
    timer += world().time().deltaTime;
  }
}

platform::Routine Printer::Print() {
  Backpack* backpack = PlayerController::CurrentBackpack();
  if (!backpack) co_return;
  // The sheet first: a print that cannot make one opens no group, sounds nothing and leaves the
  // pitch where it was (an empty group would keep its counter and arrows on screen).
  GameManager* gm = GameManager::instance.get();
  PixelArt* art = gm && gm->CurrentLevel ? gm->CurrentLevel->CurrentPixelart.get() : nullptr;
  ::PaperTile* paper = art ? art->TakeSheet(PaperTile) : PixelArt::NewSheet(world(), PaperTile);
  if (!paper) co_return;
  platform::GameObject* object = &paper->gameObject();
  Backpack::BackpackColor* group = backpack->FindColor(ColorClass);
  if (!group) group = backpack->AddBackpackColor(ColorClass);

  PitchCounter = std::clamp(PitchCounter + kPitchStep, 0.0f, 1.0f);
  if (AudioManager* audio = AudioManager::instance.get()) {
    if (audio->AudioSource) audio->AudioSource->pitch = 1.0f + PitchCounter;
    audio->PopSound();
  }
  if (paper->Animator) paper->Animator->SetEnabled(false);
  paper->PaperColor = ColorClass->Color;
  paper->ApplyColor();  // a sheet put away and taken again has started long ago
  object->SetActive(true);
  platform::Transform& sheet = object->transform();
  if (PrinterMove) sheet.SetParent(&PrinterMove->transform(), false);
  sheet.SetLocalPosition(glm::vec3(0.0f));
  sheet.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  sheet.SetLocalScale(glm::vec3(1.0f));
  if (PrinterMove) PrinterMove->transform().SetLocalPosition(kPressPosition);

  // The flight in the backpack's frame: out of the printer's mouth, over the halfway point
  // toward the backpack at the apex, into the slot the paper will take.
  platform::Transform& pack = backpack->transform();
  sheet.SetParent(&pack, true);
  const glm::vec3 p0 = sheet.localPosition();
  const glm::vec3 p1 =
      PrinterExit ? pack.InverseTransformPoint(PrinterExit->transform().position()) : p0;
  const glm::vec3 p2(p1.x * 0.5f, paper_flight::kApex, p1.z * 0.5f);
  const glm::vec3 p3 = backpack->GetStackPos();  // counted before the paper joins the stack
  platform::DoLocalPath(sheet, {p0, p1, p2, p3}, paper_flight::kSeconds,
                        paper_flight::kPathResolution)
      .SetEase(platform::Ease::Linear);
  const int turn = platform::random::Range(kTurnLow, kTurnHighExclusive);
  platform::DoLocalRotate(sheet, glm::vec3(0.0f, static_cast<float>(turn), 0.0f),
                          paper_flight::kSeconds);
  platform::DoScale(sheet, glm::vec3(1.0f), paper_flight::kSeconds);

  // Carried from now on, while still in the air.
  group->PaperTiles.push_back(paper);
  backpack->PaperTiles.push_back(paper);
  co_await NextFrame();
}

void Printer::OnTriggerEnter(platform::Collider& other) {
  if (!other.CompareTag("Player")) return;
  ClearReturningHome();
  if (BackpackIdenticator* gauge = Gauge()) gauge->Show();
  if (UI)
    platform::DoBlendableScaleBy(UI->transform(), glm::vec3(kUiGrowth), kUiGrowthSeconds)
        .SetDecorative();
  infield = true;
}

void Printer::OnTriggerExit(platform::Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (PlayerController* player = PlayerController::instance.get())
    if (!AnotherPrinterHolds(*this, /*printing=*/true)) player->InPrinterFilling = false;
  Grabbing = false;
  if (BackpackIdenticator* gauge = Gauge())
    if (!AnotherPrinterHolds(*this, /*printing=*/false)) gauge->Close();
  if (UI)
    platform::DoBlendableScaleBy(UI->transform(), glm::vec3(-kUiGrowth), kUiGrowthSeconds)
        .SetDecorative();
  PitchCounter = 0.0f;
  infield = false;
  // timer keeps its remainder for the next visit.
}
