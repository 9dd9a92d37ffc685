// The replay of a painting: the order its cells were painted in (read from the picture's stored
// progress, with a fallback for a finished picture whose order is gone), the timeline that
// shows them over a few seconds, and the film made of it: an animated GIF and a PNG strip of
// its frames, written into the data folder (or offered as a download in the browser).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/gif.h"
#include "platform/image/image.h"

class PixelArtImage;
namespace platform {
class KeyValueStore;
}

namespace replay {

/// A replay lasts this long whatever the picture's size, in seconds.
inline constexpr float kDefaultSeconds = 4.0f;
/// The finished picture stays this much longer at a replay's end (the film's last frame, the
/// in-game replay before it ends by itself), in seconds.
inline constexpr float kHoldSeconds = 1.5f;
/// Frames of a film at most (a picture with fewer cells has one frame a cell, plus the first).
inline constexpr int kFilmFrames = 30;
/// A GIF frame's longer side is enlarged toward this many pixels (by a whole factor).
inline constexpr int kGifSide = 384;
/// A strip's frame, smaller: all of them sit in one picture.
inline constexpr int kStripSide = 128;
/// Frames a row of the strip.
inline constexpr int kStripColumns = 6;

/// The order the replay shows cells in: the ids of `painted` that are opaque pixels of
/// `picture`, each once, in their stored order; then, when `completed`, every opaque pixel not
/// listed, by colour (in order of first appearance in the picture), then row, then column, so
/// a finished picture whose order was not kept still fills in whole. `fromPainted`, when given,
/// is set to how many of the ids come from `painted`.
std::vector<int> Order(const platform::Image& picture, const std::vector<int>& painted,
                       bool completed, size_t* fromPainted = nullptr);

/// How many of `count` cells show `elapsed` seconds into a replay of `seconds`: none at 0, all
/// from `seconds` on, evenly in between.
size_t ShownAt(size_t count, float elapsed, float seconds);

/// The picture's grey rendition as the map's block preview shows it: transparent pixels kept,
/// every other pixel an opaque grey from `minGray` (the darkest) to `maxGray` (the brightest);
/// a picture of one luminance takes the middle grey.
platform::Image GreyRendition(const platform::Image& picture, float minGray, float maxGray);

/// Copies the picture's pixels order[from..to) into `canvas` (of the picture's size); ids
/// outside the picture are skipped.
void Reveal(platform::Image& canvas, const platform::Image& picture, const std::vector<int>& order,
            size_t from, size_t to);

/// `image` enlarged `factor` times each way, each pixel a square block.
platform::Image Enlarge(const platform::Image& image, int factor);

/// The whole factor that brings a picture's longer side near `side` pixels (at least 1).
int ScaleFor(const platform::Image& picture, int side);

/// The film's frames at the picture's own size: the grey `base` first, then the cells
/// appearing in `order`, the last frame (everything in `order` shown) held kHoldSeconds longer.
/// `seconds` is the time from the first frame to the last.
std::vector<platform::GifFrame> Frames(const platform::Image& picture, const platform::Image& base,
                                       const std::vector<int>& order, float seconds);

/// The frames as a looping GIF, enlarged for a sensible size (kGifSide). Empty with `error`
/// when the build has no GIF or the frames cannot be written.
std::vector<std::uint8_t> Gif(const std::vector<platform::GifFrame>& frames, std::string& error);
/// Every frame, enlarged to about kStripSide, in one PNG: kStripColumns a row, rows from the
/// top in play order, transparent between them.
std::vector<std::uint8_t> StripPng(const std::vector<platform::GifFrame>& frames);

/// A picture's replay as the store holds it.
struct Film {
  std::vector<int> order;  ///< the cells in the order they appear
  size_t storedCells = 0;  ///< of which the stored progress listed (the rest: fallback)
  bool completed = false;  ///< the save record lists the picture as completed
  std::vector<platform::GifFrame> frames;  ///< at the picture's own size
};

/// Reads the picture's progress ("Art_" + ArtId) and the completed list from `store` and makes
/// its film over `seconds`. False with `error` when nothing of the picture is painted.
bool FromStore(const PixelArtImage& picture, platform::KeyValueStore& store, float seconds,
               Film& film, std::string& error);

/// What an export wrote (or offered), or why it did not.
struct Exported {
  std::vector<std::string> files;  ///< paths written (desktop) or names offered (browser)
  std::string error;
  bool Ok() const { return error.empty(); }
};

/// Makes the film of `picture` filling in along `order` and keeps it: on desktop the GIF as
/// <data folder>/Replays/<ArtId>.gif and the strip as <ArtId>-strip.png beside it; in the
/// browser the strip is offered as a download (that build has no GIF). The file names come
/// from the picture's id only after platform::PictureIdProblem accepts it.
Exported Export(const PixelArtImage& picture, const std::vector<int>& order, float seconds);

/// The grey rendition with the map's greys (its defaults when there is no map).
platform::Image BlockGrey(const platform::Image& picture);

}  // namespace replay
