// MapTutorial: after the player's first finished picture, a highlight over the next picture's
// block on the map until that picture is started; shown once per installation.
#pragma once

#include <cstdint>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class PixelArtBlock;

class MapTutorial : public platform::Behaviour {
 public:
  static constexpr const char* kCompletedKey = "MapTutorialCompleted";

  platform::Ref<platform::UIImage> point;  ///< the highlight, over the target block
  int tutorialCompleted = 0;               ///< 1 once done; read from the store at creation
  /// The ring inside the highlight: pulses while the tutorial shows.
  platform::Ref<platform::UIImage> glow;
  /// The pointing hand, placed on the block's play button; its image (a child) bobs toward it.
  platform::Ref<platform::RectTransform> hand;

  void Awake() override;
  /// The pulse of the glow and the bob of the hand.
  void Update() override;
  /// Follows `block` with the highlight until its level is loaded (then the tutorial is done
  /// for good). A routine of the map's. Ends, hidden and not done, when the block is gone or
  /// completed already, when another picture's level is started or shown, and when a later
  /// call takes over: one highlight runs at a time.
  platform::Routine StartMapTutorial(platform::Ref<PixelArtBlock> block);
  /// The block the highlight is over now; none while it is not shown.
  PixelArtBlock* target() const { return target_.get(); }

 private:
  enum class Next { Follow, Done, Abandon };

  /// Reads the stored state once (the map may start the routine before this object wakes).
  void LoadState();
  /// What the highlight does this frame; `playedAtStart` is the map's played block when the
  /// routine began.
  Next Judge(const PixelArtBlock* target, const PixelArtBlock* playedAtStart) const;
  /// Puts `point` over the block at twice its size on screen, and the hand on its play button.
  void Place(const PixelArtBlock& block);
  void Hide();

  bool loaded_ = false;
  platform::Ref<PixelArtBlock> target_;
  /// Bumped by every start: a routine whose number is no longer the latest ends.
  std::uint64_t generation_ = 0;
};
