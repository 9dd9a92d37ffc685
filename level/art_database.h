// ArtDatabase: every picture of the game, loaded from the picture catalogue, and the look-up of
// one picture by its ArtId.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "level/pixel_art_image.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/image/picture_source.h"

class ArtDatabase : public platform::Behaviour {
 public:
  static platform::Ref<ArtDatabase> instance;

  /// Held by pointer: levels and map blocks keep PixelArtImage* across later additions.
  std::vector<std::unique_ptr<PixelArtImage>> PixelArtImages;
  /// Pictures taken out (RetirePicture), kept alive for whoever still holds them.
  std::vector<std::unique_ptr<PixelArtImage>> RetiredImages;

  /// Claims the instance and survives scene loads; a later copy removes its own object.
  void Awake() override;
  void OnDestroy() override;

  /// The first picture whose ArtId equals `serilizedid` (exact comparison), or null.
  PixelArtImage* GetPixelArtObject(const std::string& serilizedid) const;

  /// Reads a catalogue `[{"ArtId","ArtName","Image":"<file>.png"}]`; each image path is taken
  /// relative to the catalogue's folder. Entries that cannot be used (no id, unreadable or
  /// invalid image, no opaque pixel, larger than kMaxSide on a side, an id that
  /// platform::PictureIdProblem refuses, a repeated id) are logged
  /// and left out. Returns the number of pictures added; never throws.
  int LoadCatalogue(const std::string& path);

  /// Adds one picture after the same checks as the catalogue; false (and a log line) when it
  /// is refused.
  bool AddPicture(std::string artId, std::string artName, platform::Image image);

  /// Takes a picture out of the look-up; it is kept in memory for the rest of the run, since a
  /// level or a block may still point at it. False when no picture has the id.
  bool RetirePicture(const std::string& artId);

  /// Largest picture side a level is built for, in pixels: the picture compiler's limit too.
  static constexpr int kMaxSide = platform::kMaxPictureSide;
};
