// Tutorial: the guide of the map's first picture. An arrow near the character leads the player
// from a highlighted printer (the others locked) to the colour's area and, with paper left over,
// to a recycler, until two colours are complete; "Tutorial Complete" remembers that it is done.
#pragma once

#include <vector>

#include "level/pixel_art.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

class Backpack;

class Tutorial : public platform::Behaviour {
 public:
  /// Key-value store key: 1 once the tutorial has been completed, absent (0) before.
  static constexpr const char* kCompleteKey = "Tutorial Complete";
  /// Outline width of a highlighted printer or recycler, pixels.
  static constexpr float kHighlightWidth = 6.0f;
  /// Coming this close (world units, straight line) to a colour's area hides the arrow.
  static constexpr float kArrivalDistance = 3.0f;

  /// What the arrow points at; none hides the arrow.
  platform::Ref<platform::GameObject> ArrowTarget;
  /// The arrow object, shown and turned toward ArrowTarget every frame.
  platform::Ref<platform::GameObject> arrowTranform;
  /// The arrow's renderer; its first material takes ArrowColor.
  platform::Ref<platform::MeshRenderer> arrow;
  /// Turning rate of the arrow: the blend factor toward the target's direction is frame time
  /// times this, per frame.
  float arrowdamping = 8.0f;
  /// Colour of the arrow and of the outline highlights.
  platform::Color ArrowColor{1.0f, 0.85f, 0.2f, 1.0f};

  /// Unless "Tutorial Complete" is 1: shows the tutorial object and (re)starts the guide.
  void StartTutorial();

  /// Gives the arrow its colour.
  void OnEnable() override;
  /// Hides the arrow without a target; otherwise shows it and turns it toward the target.
  /// The arrow's turn and the highlights' pulse.
  void Update() override;
  /// However the guide stops (completion, the object hidden or destroyed), it leaves no printer
  /// locked, no highlight and no marker behind.
  void OnDisable() override;

  /// The guide: waits for the level, then runs one cycle per colour until two are complete.
  platform::Routine TutorialRoutine();

 private:
  // One cycle's steps after the printer: the colour's area, then a recycler for leftovers.
  platform::Routine GuideToColour(PixelArt::ColorClass* colour);
  platform::Routine GuideToRecycler();
  /// Until the level is gone, `colour` is complete or the backpack is full.
  platform::WaitUntil UntilColourDoneOrFull(PixelArt::ColorClass* colour);
  /// Until the level's picture is built.
  platform::WaitUntil UntilLevelBuilt();
  /// Until the level is gone or nothing is carried.
  platform::WaitUntil UntilEmptyHanded();

  /// The level being played, once it is built with at least one colour (remembered in art_).
  PixelArt* FindLevel();
  /// Locks every printer but `colour`'s, highlights that one and points the arrow at it.
  void GuideToPrinter(PixelArt& art, PixelArt::ColorClass& colour);
  void SetHighlight(platform::GameObject* object, bool on);
  /// Stores completion and hides the tutorial object (which releases the level).
  void Finish();
  /// Clears every printer's lock, removes the highlights and the marker, hides the arrow.
  void ReleaseLevel();

  Backpack* PlayerBackpack() const;
  size_t CarriedPapers() const;
  /// One breath of the highlights, seconds.
  static constexpr float kHighlightPulseSeconds = 0.9f;
  void PulseHighlights();
  bool BackpackFull() const;
  bool PlayerNear(const platform::GameObject& target) const;

  platform::Ref<PixelArt> art_;
  platform::Ref<platform::GameObject> marker_;
  std::vector<platform::Ref<platform::Outline>> highlights_;
  platform::RoutineHandle routine_;
};
