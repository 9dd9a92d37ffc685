// The replay's order and timeline, its frames, the GIF and the strip, and their export.
#include "map/picture_replay.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "platform/core/log.h"
#include "platform/image/picture_source.h"
#include "platform/storage/download.h"
#include "platform/storage/json_record.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

namespace replay {

namespace {

// ITU-R BT.709 luminance of a pixel, 0..1.
float ReplayLuminance(platform::Rgba8 p) {
  return 0.2126f * p.r / 255.0f + 0.7152f * p.g / 255.0f + 0.0722f * p.b / 255.0f;
}

// Packs the four channels into one integer, a byte each with red highest, so two pixels share a
// key only when all four match. The same red, green and blue with another alpha counts as a
// separate colour.
std::uint32_t ColourKey(platform::Rgba8 p) {
  return (std::uint32_t(p.r) << 24) | (std::uint32_t(p.g) << 16) | (std::uint32_t(p.b) << 8) | p.a;
}

// Centiseconds, at least 2 (browsers show shorter GIF delays as a tenth of a second).
int Centiseconds(float seconds) {
  return std::max(2, static_cast<int>(std::lround(seconds * 100.0f)));
}

}  // namespace

std::vector<int> Order(const platform::Image& picture, const std::vector<int>& painted,
                       bool completed, size_t* fromPainted) {
  const std::vector<platform::Rgba8>& pixels = picture.Pixels();
  // One flag per pixel index, shared by both passes: it drops repeated ids in the first and keeps
  // painted cells out of the second.
  std::vector<unsigned char> listed(pixels.size(), 0);
  std::vector<int> order;
  order.reserve(pixels.size());
  for (const int id : painted) {
    // Ids come from stored progress and may not fit this picture; one out of range would index
    // past both arrays.
    if (id < 0 || static_cast<size_t>(id) >= pixels.size()) continue;
    const size_t k = static_cast<size_t>(id);
    // A repeated id keeps its first place in the order.
    if (listed[k] || pixels[k].a == 0) continue;
    listed[k] = 1;
    order.push_back(id);
  }
  // Counted before the fallback cells are added, and before the early return, so it is set for
  // unfinished pictures too.
  if (fromPainted) *fromPainted = order.size();
  if (!completed) return order;
  // Colours in order of first appearance; ids ascend by row, then column, within each.
  std::map<std::uint32_t, size_t> colourRank;
  std::vector<std::vector<int>> byColour;
  for (size_t k = 0; k < pixels.size(); ++k) {
    if (pixels[k].a == 0) continue;
    // The size before the list grows is the index a new colour's list will get; for a known
    // colour, emplace changes nothing and returns the stored rank.
    const auto [at, added] = colourRank.emplace(ColourKey(pixels[k]), byColour.size());
    if (added) byColour.emplace_back();
    // Painted cells still give their colour its rank, so the colour order depends on the picture
    // alone. For pixels A B A B with cell 1 painted, the result is 1, then 0 and 2, then 3.
    if (!listed[k]) byColour[at->second].push_back(static_cast<int>(k));
  }
  for (const std::vector<int>& cells : byColour)
    order.insert(order.end(), cells.begin(), cells.end());
  return order;
}

size_t ShownAt(size_t count, float elapsed, float seconds) {
  // Tested first, so a replay of no length is complete even at time 0. The negated comparison also
  // catches NaN.
  if (!(seconds > 0.0f) || elapsed >= seconds) return count;
  // Negative or NaN times must stop here, because converting such a value to size_t below is
  // undefined.
  if (!(elapsed > 0.0f)) return 0;
  // Rounding down shows a cell only once its whole share of time has passed: 10 cells over 4
  // seconds give 2.5 at 1 second, so 2 show.
  const double shown = std::floor(static_cast<double>(count) * elapsed / seconds);
  return std::min(count, static_cast<size_t>(shown));
}

platform::Image GreyRendition(const platform::Image& picture, float minGray, float maxGray) {
  const int width = picture.Width(), height = picture.Height();
  platform::Image grey(width, height);
  // The first pass only measures; the second writes every pixel, transparent ones unchanged.
  float lowest = 1.0f, highest = 0.0f;
  // The bounds start reversed, at 1 and 0, so opaque pixels can pull both inward. With no opaque
  // pixel they stay reversed, but the second pass then never uses them.
  for (const platform::Rgba8& pixel : picture.Pixels()) {
    if (pixel.a == 0) continue;
    const float l = ReplayLuminance(pixel);
    lowest = std::min(lowest, l);
    highest = std::max(highest, l);
  }
  // One luminance over every opaque pixel leaves no range to spread: they all take the middle
  // grey, (MinGray + MaxGray) / 2, rather than dividing by zero.
  const float range = highest - lowest;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      const platform::Rgba8 pixel = picture.GetPixel(x, y);
      if (pixel.a == 0) {
        grey.SetPixel(x, y, pixel);
        continue;
      }
      // Stretches the picture's own luminance range over the grey range. With luminances from 0.2
      // to 0.6 and greys from 0.3 to 0.9, a pixel of 0.4 lies halfway and becomes 0.6.
      const float v =
          range > 0.0f ? minGray + (ReplayLuminance(pixel) - lowest) / range * (maxGray - minGray)
                       : (minGray + maxGray) * 0.5f;
      grey.SetPixelFloat(x, y, {v, v, v, 1.0f});
    }
  return grey;
}

void Reveal(platform::Image& canvas, const platform::Image& picture, const std::vector<int>& order,
            size_t from, size_t to) {
  const std::vector<platform::Rgba8>& pixels = picture.Pixels();
  std::vector<platform::Rgba8>& out = canvas.Pixels();
  to = std::min(to, order.size());
  for (size_t i = from; i < to; ++i) {
    const int id = order[i];
    // Checks both buffers, since the canvas is a separate image and a smaller one would be written
    // past its end.
    if (id < 0 || static_cast<size_t>(id) >= pixels.size() || static_cast<size_t>(id) >= out.size())
      continue;
    out[static_cast<size_t>(id)] = pixels[static_cast<size_t>(id)];
  }
}

platform::Image Enlarge(const platform::Image& image, int factor) {
  // Keeps the divisions below from dividing by zero.
  factor = std::max(factor, 1);
  platform::Image big(image.Width() * factor, image.Height() * factor);
  for (int y = 0; y < big.Height(); ++y)
    for (int x = 0; x < big.Width(); ++x)
      big.SetPixel(x, y, image.GetPixel(x / factor, y / factor));
  return big;
}

// Integer division rounds down, so the result stays within the side: 50 x 30 toward 384 gives 7, a
// width of 350. A picture already longer than the side would give 0 and is kept at 1, never
// shrunk.
int ScaleFor(const platform::Image& picture, int side) {
  const int longer = std::max(picture.Width(), picture.Height());
  return longer > 0 ? std::max(1, side / longer) : 1;
}

std::vector<platform::GifFrame> Frames(const platform::Image& picture, const platform::Image& base,
                                       const std::vector<int>& order, float seconds) {
  // One frame a cell for a small picture, kFilmFrames otherwise; the first shows none.
  const size_t steps = std::min(order.size(), static_cast<size_t>(kFilmFrames - 1));
  // Four seconds over 29 steps is about 0.138 seconds, stored as 14 centiseconds. With no cells to
  // show, the single grey frame takes the whole time.
  const float step = steps > 0 ? seconds / static_cast<float>(steps) : seconds;
  std::vector<platform::GifFrame> frames;
  platform::Image canvas = base;
  size_t shown = 0;
  frames.push_back({canvas, Centiseconds(step)});
  for (size_t i = 1; i <= steps; ++i) {
    // Multiplying before dividing spreads the remainder over the steps and makes the last one land
    // exactly on the full count. For 100 cells in 29 steps, the first ends are 3, 6 and 10.
    const size_t next = order.size() * i / steps;
    Reveal(canvas, picture, order, shown, next);
    shown = next;
    frames.push_back({canvas, Centiseconds(step)});
  }
  // Replaces the last frame's delay, computed from the unrounded step: 0.138 + 1.5 seconds becomes
  // 164 centiseconds.
  frames.back().delayCs = Centiseconds(step + kHoldSeconds);
  return frames;
}

std::vector<std::uint8_t> Gif(const std::vector<platform::GifFrame>& frames, std::string& error) {
  if (frames.empty()) {
    error = "no frames to write";
    return {};
  }
  // The first frame sets the factor for the whole film, so frames of one size stay that way when
  // enlarged.
  const int factor = ScaleFor(frames.front().image, kGifSide);
  std::vector<platform::GifFrame> big;
  big.reserve(frames.size());
  for (const platform::GifFrame& frame : frames)
    big.push_back({Enlarge(frame.image, factor), frame.delayCs});
  return platform::EncodeGif(big, error);
}

std::vector<std::uint8_t> StripPng(const std::vector<platform::GifFrame>& frames) {
  if (frames.empty() || frames.front().image.Empty()) return {};
  const int factor = ScaleFor(frames.front().image, kStripSide);
  const int gap = std::max(2, factor);
  const int w = frames.front().image.Width() * factor, h = frames.front().image.Height() * factor;
  const int count = static_cast<int>(frames.size());
  const int columns = std::min(count, kStripColumns);
  // Rounds up so a part-filled last row gets its space: 8 frames in 6 columns need 2 rows.
  const int rows = (count + columns - 1) / columns;
  platform::Image strip(columns * w + (columns - 1) * gap, rows * h + (rows - 1) * gap);
  for (int i = 0; i < count; ++i) {
    const platform::Image big = Enlarge(frames[size_t(i)].image, factor);
    // The remainder picks the column and the quotient the row. With two rows 100 high and a gap of
    // 3, the strip is 203 high: the first row starts at y 103, the second at 0.
    const int left = (i % columns) * (w + gap);
    // Rows from the top: the image's y counts from the bottom.
    const int bottom = strip.Height() - (i / columns + 1) * h - (i / columns) * gap;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) strip.SetPixel(left + x, bottom + y, big.GetPixel(x, y));
  }
  return platform::EncodePng(strip);
}

platform::Image BlockGrey(const platform::Image& picture) {
  // The block's preview, its in-game replay and the film take their greys from here, so they match
  // while the map's settings stay the same.
  const MapManager* map = MapManager::instance.get();
  return GreyRendition(picture, map ? map->MinGray : MapManager::kDefaultMinGray,
                       map ? map->MaxGray : MapManager::kDefaultMaxGray);
}

bool FromStore(const PixelArtImage& picture, platform::KeyValueStore& store, float seconds,
               Film& film, std::string& error) {
  MapManager::SavedLevels saved;
  platform::ReadRecord(store, GameManager::kSaveKey, saved);
  film.completed =
      std::find(saved.Levels.begin(), saved.Levels.end(), picture.ArtId) != saved.Levels.end();
  PixelArt::ArtSave progress;
  platform::ReadRecord(store, PixelArt::SaveKey(picture.ArtId), progress);
  film.order = Order(picture.Image, progress.CompletedTiles, film.completed, &film.storedCells);
  // Happens when an unfinished picture has no usable stored cell, or when the picture has no
  // opaque pixel. The film's completed flag and cell count are already set by then; its frames are
  // untouched.
  if (film.order.empty()) {
    error = "nothing of '" + picture.ArtId + "' is painted";
    return false;
  }
  film.frames = Frames(picture.Image, BlockGrey(picture.Image), film.order, seconds);
  return true;
}

Exported Export(const PixelArtImage& picture, const std::vector<int>& order, float seconds) {
  Exported result;
  if (const std::string problem = platform::PictureIdProblem(picture.ArtId); !problem.empty()) {
    result.error = "the picture's id " + problem;
    return result;
  }
  // Without this, Frames would still return the grey base, and a film showing no painting would be
  // saved.
  if (order.empty()) {
    result.error = "nothing of " + picture.ArtName + " is painted yet";
    return result;
  }
  const std::vector<platform::GifFrame> frames =
      Frames(picture.Image, BlockGrey(picture.Image), order, seconds);
  const std::vector<std::uint8_t> strip = StripPng(frames);
  std::string gifError;
  const std::vector<std::uint8_t> gif =
      platform::GifAvailable() ? Gif(frames, gifError) : std::vector<std::uint8_t>();
  // A failed GIF is only logged and the strip still goes out. A build without GIF support leaves
  // the error empty, so nothing is logged.
  if (!gifError.empty()) platform::LogError("Replay: " + gifError);
  const std::string stripName = picture.ArtId + "-strip.png";
  if (platform::DownloadAvailable()) {
    // The browser keeps nothing of its own: the files go to the player's downloads.
    if (!gif.empty() && platform::OfferDownload(picture.ArtId + ".gif", gif, "image/gif"))
      result.files.push_back(picture.ArtId + ".gif");
    if (platform::OfferDownload(stripName, strip, "image/png")) result.files.push_back(stripName);
    // One accepted download is enough for success here, unlike on desktop, where each file made
    // must be written.
    if (result.files.empty()) result.error = "the browser took no download";
    return result;
  }
  const std::string folder = platform::DataFolder() + "/Replays";
  if (!platform::files::CreateFolder(folder)) {
    result.error = "the folder " + folder + " cannot be made";
    return result;
  }
  if (!gif.empty()) {
    const std::string path = folder + "/" + picture.ArtId + ".gif";
    if (platform::files::WriteAllBytes(path, gif)) result.files.push_back(path);
  }
  const std::string stripPath = folder + "/" + stripName;
  if (platform::files::WriteAllBytes(stripPath, strip)) result.files.push_back(stripPath);
  // Expects the strip alone when there is no GIF, otherwise both. If just one of two is written,
  // the error is set while the file list still names the one that was kept.
  if (result.files.size() < (gif.empty() ? 1u : 2u))
    result.error = "the replay could not be written into " + folder;
  return result;
}

}  // namespace replay
