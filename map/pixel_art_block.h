// PixelArtBlock: one picture on the map and the button that starts its level. Shows a preview
// (the picture in colour once completed, otherwise its grey rendition with the painted cells in
// colour), its lock state and marks; keeps each picture's grey rendition in a cache file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "level/pixel_art_image.h"
#include "map/pixel_canvas.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"

class PixelArtBlock : public platform::Behaviour {
 public:
  /// This block's description: its level (picture, completion, earnings) and its links. The
  /// block owns it, so it stays in place for as long as the map lives (the game manager of a
  /// level points at its Level).
  PixelCanvas::PixelArtBlockClass PixelArtBlockClass;
  platform::Ref<platform::UIRawImage> previewRenderer;
  platform::Ref<platform::UIImage> Border;  ///< 4 units larger than the preview each way
  std::shared_ptr<platform::Texture> grayscaled;
  bool unlocked = false;
  platform::Ref<platform::GameObject> UnlockedButton;  ///< the play button
  platform::Ref<platform::GameObject> LockedButton;
  platform::Ref<platform::GameObject> Completed;
  platform::Ref<platform::GameObject> Painted;
  platform::Ref<platform::GameObject> CurrentlyPainted;
  platform::Ref<platform::GameObject> Activated;
  /// Shown on the player's own pictures (AlwaysOpen) while the marks are.
  platform::Ref<platform::GameObject> RemoveButton;
  platform::Ref<platform::Canvas> Canvas;
  /// The replay button of a completed block (shown with its marks).
  platform::Ref<platform::GameObject> ReplayButton;
  /// Whether the marks are drawn: off while the block's level is shown over it (the map hides
  /// them then); the lock state is kept up to date either way.
  bool marksShown = true;
  /// Open whatever is completed: the player's own pictures (run time only).
  bool AlwaysOpen = false;

  /// Units across that the template builds a corner badge at; FitToPicture scales badges.
  static constexpr float kBadgeDesignSize = 10.0f;

  /// The grey rendition's cache file: <data folder>/Grayscale/<ArtId>_Grayscaled. Empty (and
  /// an error line) for an id that platform::PictureIdProblem refuses: such an id could lead
  /// outside the folder, so its rendition is computed in memory only, never read or written.
  static std::string GrayscalePath(const std::string& artId);

  /// Completion from the map's list, lock state, and the preview (at once when it is completed
  /// or its cache file is sound; after the file is written otherwise).
  void Init();
  /// Refreshes `unlocked`, the marks and the canvas's sorting order. Also runs every frame.
  void CheckLocked();
  void Update() override { CheckLocked(); }
  /// The play button: starts the block's level through the map, unless refused.
  void Play();

  /// The replay button: the map frames this completed block and its preview fills in again,
  /// cell by cell in the order they were painted, over `replay::kDefaultSeconds`; a tap ends
  /// it. Refused while the map moves or is locked, or while a replay runs.
  void Replay();
  bool replaying() const { return static_cast<bool>(replay_); }
  /// The painted cells' ids as stored for this block's picture (empty when none are).
  std::vector<int> StoredTiles() const;

  platform::Routine GeneratePreview();
  platform::Routine ConvertToGrayscale();
  /// Reads the cache file into `grayscaled`; none when there is no sound file.
  void LoadGrayScaled();

  /// Sizes what follows the picture's size: the preview's rectangle (at its native size, at
  /// the canvas's centre), `Border` (4 units larger each way), the glow and frame marks, and
  /// the corner badges, which grow with the picture so they stay readable from the height the
  /// map frames a picture at.
  void FitToPicture(int width, int height);

 private:
  /// The picture, or null when the description names none.
  const PixelArtImage* Picture() const;
  /// Shows `texture` in the preview at its native size and fits the frame to it.
  void ShowPreview(std::shared_ptr<platform::Texture> texture);
  /// Hides every mark but the ones `shown` names, which are shown (Completed and Painted are
  /// only ever shown: they are left as they are when not named).
  void ShowMarks(bool unlockedButton, bool lockedButton, bool currentlyPainted, bool activated);

  platform::Routine PlayReplay();

  RoutineHandle preview_;
  RoutineHandle replay_;
};
