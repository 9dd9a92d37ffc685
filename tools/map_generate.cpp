// tessera-map-generate: writes the built-in map, assets/map.json, from the pictures' play order,
// so the map follows when pictures are added. The layout is described in assets/README.md.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "map/map_description.h"
#include "map/map_manager.h"
#include "platform/image/picture_source.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace {

using Block = PixelCanvas::PixelArtBlockClass;
using Canvas = PixelCanvas::PixelCanvasClass;

constexpr int kNewPicturesPerCanvas = 9;
constexpr int kSmallestLastCanvas = 3;  // fewer new pictures join the canvas before
constexpr float kBlockMargin = 12.0f;   // world units between neighbouring pictures
constexpr float kCanvasGap = 55.0f;     // between canvases' pictures: two border margins + 30
const char* const kCanvasNames[] = {"meadow", "harbour", "hills", "forest", "mountains"};

struct Picture {
  std::string id;
  float side = 0.0f;  // the larger side, in pixels: a block shows one world unit per pixel
};

// Picture indices per canvas: the new pictures in play order, each canvas after the first
// opening with the last picture of the canvas before it.
std::vector<std::vector<int>> SplitIntoCanvases(int count) {
  std::vector<std::vector<int>> canvases;
  for (int first = 0; first < count; first += kNewPicturesPerCanvas) {
    const int last = std::min(count, first + kNewPicturesPerCanvas);
    if (!canvases.empty() && last - first < kSmallestLastCanvas) {
      for (int i = first; i < last; ++i) canvases.back().push_back(i);
      break;
    }
    std::vector<int> canvas;
    if (first > 0) canvas.push_back(first - 1);
    for (int i = first; i < last; ++i) canvas.push_back(i);
    canvases.push_back(std::move(canvas));
  }
  return canvases;
}

// The blocks a finished block opens: a ladder of two columns, so one or two pictures are open
// at a time and every block is reached from the first.
std::vector<int> OpenedBy(int index, int count) {
  std::vector<int> opened;
  if (index % 2 == 0) {
    for (int next : {index + 1, index + 2})
      if (next < count) opened.push_back(next);
  } else if (index + 2 < count) {
    opened.push_back(index + 2);
  } else if (index + 1 < count) {
    opened.push_back(index + 1);
  }
  return opened;
}

// Block 0 alone in row 0, then two blocks a row; rows and columns spaced by their largest
// picture plus kBlockMargin. Fills the blocks' positions; returns the rows' extent from the
// first row's centre, measured up the map.
std::pair<float, float> LayOut(Canvas& canvas, const std::vector<float>& sides) {
  const int count = static_cast<int>(sides.size());
  const int rows = 1 + count / 2;
  std::vector<float> rowSide(rows, 0.0f);
  auto rowOf = [](int index) { return (index + 1) / 2; };
  for (int i = 0; i < count; ++i) rowSide[rowOf(i)] = std::max(rowSide[rowOf(i)], sides[i]);
  std::vector<float> rowZ(rows, 0.0f);
  for (int r = 1; r < rows; ++r)
    rowZ[r] = rowZ[r - 1] + rowSide[r - 1] / 2 + rowSide[r] / 2 + kBlockMargin;
  for (int i = 0; i < count; ++i) {
    const int row = rowOf(i);
    const bool alone = i == 0 || (i % 2 == 1 && i + 1 >= count);
    const float x = alone ? 0.0f : (rowSide[row] + kBlockMargin) / 2 * (i % 2 == 1 ? -1 : 1);
    // Up the map is -z: the map's camera shows -z at the top of the screen.
    canvas.PixelArtBlocks[i].localPosition = glm::vec3(x, 0.0f, 0.0f - rowZ[row]);
  }
  const int lastRow = rowOf(count - 1);
  return {-rowSide[0] / 2, rowZ[lastRow] + rowSide[lastRow] / 2};
}

MapManager::CanvasCluster MakeMap(const std::vector<Picture>& pictures) {
  MapManager::CanvasCluster cluster;
  float previousTop = 0.0f;
  const std::vector<std::vector<int>> split = SplitIntoCanvases(static_cast<int>(pictures.size()));
  for (size_t c = 0; c < split.size(); ++c) {
    Canvas canvas;
    canvas.CanvasId = c < std::size(kCanvasNames) ? kCanvasNames[c] : "canvas-" + std::to_string(c);
    std::vector<float> sides;
    const int count = static_cast<int>(split[c].size());
    for (int i = 0; i < count; ++i) {
      Block block;
      block.Level.PixelArtSerilizedId = pictures[split[c][i]].id;
      for (int opened : OpenedBy(i, count))
        block.SerializedConnectedId.push_back(pictures[split[c][opened]].id);
      canvas.PixelArtBlocks.push_back(std::move(block));
      sides.push_back(pictures[split[c][i]].side);
    }
    const auto [bottom, top] = LayOut(canvas, sides);
    const float z = c == 0 ? 0.0f : previousTop + kCanvasGap - bottom;
    canvas.CanvasPosition = glm::vec3(0.0f, 0.0f, 0.0f - z);
    previousTop = z + top;
    cluster.PixelCanvasList.push_back(std::move(canvas));
  }
  return cluster;
}

// The codec's JSON, indented two spaces a level (as clang-format leaves JSON, so formatting the
// repository does not change the file).
std::string MapText(const MapManager::CanvasCluster& cluster) {
  return platform::ToJsonValue(cluster).dump(2) + "\n";
}

int Usage() {
  std::fprintf(stderr,
               "usage: tessera-map-generate [--pictures DIR] [--out FILE] [--check]\n"
               "  (no option)  write FILE from DIR/src/order.txt and the sources' sizes\n"
               "  --check      exit 1 when FILE differs from what would be written\n"
               "  DIR defaults to the assets' pictures folder, FILE to the built-in map\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = platform::PicturesFolder();
  std::string out = BuiltInMapPath();
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check") {
      check = true;
    } else if (arg == "--pictures" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      return Usage();
    }
  }
  const platform::PictureSet set = platform::LoadPictureSources(folder);
  if (!set.Ok() || set.pictures.empty()) {
    for (const std::string& error : set.errors) std::fprintf(stderr, "error: %s\n", error.c_str());
    if (set.pictures.empty()) std::fprintf(stderr, "error: no pictures in %s\n", folder.c_str());
    return 1;
  }
  std::vector<Picture> pictures;
  for (const platform::PictureSource& source : set.pictures)
    pictures.push_back(Picture{
        source.id, static_cast<float>(std::max(source.image.Width(), source.image.Height()))});
  const std::string text = MapText(MakeMap(pictures));
  if (check) {
    if (platform::files::ReadAllText(out) != text) {
      std::fprintf(stderr, "out of date: %s; run tessera-map-generate to rewrite it\n",
                   out.c_str());
      return 1;
    }
    std::printf("%s is up to date with %zu pictures\n", out.c_str(), pictures.size());
    return 0;
  }
  if (!platform::files::WriteAllText(out, text)) {
    std::fprintf(stderr, "error: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s: %zu pictures\n", out.c_str(), pictures.size());
  return 0;
}
