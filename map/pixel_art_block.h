// PixelArtBlock: one picture on the map and the button that starts its level. Shows a preview
// (the picture in colour once completed, otherwise its grey rendition with the painted cells in
// colour), its lock state and marks; keeps each picture's grey rendition in a cache file.
#pragma once

#include <memory>
#include <string>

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
  platform::Ref<platform::Canvas> Canvas;

  /// The grey rendition's cache file: <data folder>/Grayscale/<ArtId>_Grayscaled.
  static std::string GrayscalePath(const std::string& artId);

  /// Completion from the map's list, lock state, and the preview (at once when it is completed
  /// or its cache file is sound; after the file is written otherwise).
  void Init();
  /// Refreshes `unlocked`, the marks and the canvas's sorting order. Also runs every frame.
  void CheckLocked();
  void Update() override { CheckLocked(); }
  /// The play button: starts the block's level through the map, unless refused.
  void Play();

  platform::Routine GeneratePreview();
  platform::Routine ConvertToGrayscale();
  /// Reads the cache file into `grayscaled`; none when there is no sound file.
  void LoadGrayScaled();
};
