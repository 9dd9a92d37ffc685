// tessera-picture-compile: compiles assets/pictures/src/*.txt into the PNGs and pictures.json
// beside them, checks that they are up to date (--check), or draws enlarged previews (--preview).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glm/common.hpp>

#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/storage/storage.h"

namespace {

using platform::Image;
using platform::PictureSource;
using platform::Rgba8;

constexpr int kCell = 12;         // preview pixels per picture pixel
constexpr int kSwatch = 24;       // legend swatch side
constexpr int kSheetColumns = 5;  // pictures per row of the contact sheet

// 3x5 digits, one row per string, top row first.
constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"}};

// A drawing surface addressed from the top-left, turned into an Image at the end.
class Canvas {
 public:
  Canvas(int width, int height, Rgba8 fill) : width_(width), height_(height) {
    pixels_.assign(static_cast<std::size_t>(width) * height, fill);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Points outside the surface are dropped, so the drawing methods built on this one can run over
  // an edge without checking bounds themselves.
  void Set(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
  }
  void Fill(int x0, int y0, int w, int h, Rgba8 c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
  }
  // The number centred in the box (x0, y0, w, h).
  void Number(int value, int x0, int y0, int w, int h, Rgba8 c) {
    // The value must not be negative: each character is used as an index into kDigits, and a minus
    // sign would fall before its start.
    const std::string text = std::to_string(value);
    // Each digit takes 3 pixels and a 1-pixel gap, less the gap after the last: "12" is 2 * 4 - 1
    // = 7 wide. In an 11x11 box it starts 2 pixels from the left and 3 from the top.
    const int textWidth = static_cast<int>(text.size()) * 4 - 1;
    const int left = x0 + (w - textWidth) / 2;
    const int top = y0 + (h - 5) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = kDigits[text[i] - '0'];
      for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 3; ++gx)
          if (glyph[gy][gx] == '#') Set(left + static_cast<int>(i) * 4 + gx, top + gy, c);
    }
  }
  void Blit(const Canvas& other, int x0, int y0) {
    for (int y = 0; y < other.height_; ++y)
      for (int x = 0; x < other.width_; ++x)
        Set(x0 + x, y0 + y, other.pixels_[static_cast<std::size_t>(y) * other.width_ + x]);
  }
  Image ToImage() const {
    Image image(width_, height_);
    // The canvas counts rows from the top and Image from the bottom, so rows are flipped here:
    // with a height of 10, canvas row 0 becomes image row 9.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        image.SetPixel(x, height_ - 1 - y, pixels_[static_cast<std::size_t>(y) * width_ + x]);
    return image;
  }

 private:
  int width_, height_;
  std::vector<Rgba8> pixels_;
};

// Picks black or white text by the brightness of the background, with green weighing most. Pure
// green gives 0.587 and gets black text, pure red gives 0.299 and gets white. Alpha plays no part.
Rgba8 TextColourOn(const glm::vec4& colour) {
  const float luminance = 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
  return luminance > 0.55f ? Rgba8{0, 0, 0, 255} : Rgba8{255, 255, 255, 255};
}

// The first entry whose red, green and blue each differ by less than 0.1 wins, so the order of the
// list decides between close colours. Alpha is ignored, and -1 means that nothing matched.
int ColourIndex(const std::vector<glm::vec4>& colours, const glm::vec4& colour) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const glm::vec4 d = glm::abs(colours[i] - colour);
    if (d.r < 0.1f && d.g < 0.1f && d.b < 0.1f) return static_cast<int>(i);
  }
  return -1;
}

// The picture enlarged on a checkerboard, a thin grid, each cell's colour number, and a legend
// of the colours with their numbers below it.
Canvas Preview(const PictureSource& picture) {
  const Image& image = picture.image;
  const std::vector<glm::vec4> colours = platform::DistinctColours(image);
  // The extra pixel holds the closing grid line: a picture 10 pixels wide becomes 121.
  const int pictureWidth = image.Width() * kCell + 1;
  // At least one swatch per row, since a picture 1 pixel wide gives 13 / 24 = 0 and the next line
  // divides by this.
  const int legendPerRow = std::max(1, pictureWidth / kSwatch);
  // Rounds up: 12 colours at 5 per row give (12 + 4) / 5 = 3 rows.
  const int legendRows = (static_cast<int>(colours.size()) + legendPerRow - 1) / legendPerRow;
  // The height is the picture with its closing grid line, a 4-pixel gap and the legend; legendTop
  // below repeats the first two parts and must change with them.
  Canvas canvas(std::max(pictureWidth, kSwatch),
                image.Height() * kCell + 1 + 4 + legendRows * kSwatch, Rgba8{255, 255, 255, 255});
  const Rgba8 grid{150, 150, 150, 255};
  for (int row = 0; row < image.Height(); ++row) {
    const int y = image.Height() - 1 - row;  // pixel order counts rows from the bottom
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba8 pixel = image.GetPixel(x, y);
      const int left = x * kCell, top = row * kCell;
      if (pixel.a == 0) {
        for (int dy = 0; dy < kCell; ++dy)
          for (int dx = 0; dx < kCell; ++dx) {
            // Squares of 6 pixels put two by two in a cell, so the pattern runs on unbroken from
            // one transparent cell to the next. A kCell that is not a multiple of 12 would break
            // it at the cell edges.
            const bool dark = ((dx / 6) + (dy / 6)) % 2 == 0;
            canvas.Set(left + dx, top + dy,
                       dark ? Rgba8{222, 222, 222, 255} : Rgba8{240, 240, 240, 255});
          }
        continue;
      }
      const glm::vec4 colour = platform::ToFloat(pixel);
      // Alpha is forced to 255, so a partly transparent pixel shows its full colour.
      canvas.Fill(left, top, kCell, kCell, Rgba8{pixel.r, pixel.g, pixel.b, 255});
      // The box skips the cell's first column and row, which the grid lines will cover, and
      // centres the number in the 11 pixels that remain.
      canvas.Number(ColourIndex(colours, colour), left + 1, top + 1, kCell - 1, kCell - 1,
                    TextColourOn(colour));
    }
  }
  // The grid is drawn after the cells, which would otherwise paint over it. The loops include the
  // far edge, so the last column and row are closed as well.
  for (int x = 0; x <= image.Width(); ++x)
    canvas.Fill(x * kCell, 0, 1, image.Height() * kCell + 1, grid);
  for (int y = 0; y <= image.Height(); ++y)
    canvas.Fill(0, y * kCell, image.Width() * kCell + 1, 1, grid);
  const int legendTop = image.Height() * kCell + 1 + 4;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Legend entries run left to right, then down: with 5 per row, entry 7 sits at 7 % 5 * 24 = 48
    // across and one swatch down.
    const int left = static_cast<int>(i) % legendPerRow * kSwatch;
    const int top = legendTop + static_cast<int>(i) / legendPerRow * kSwatch;
    const platform::Rgba8 swatch = platform::FromFloat(colours[i]);
    // The swatch is inset by a pixel on each side, leaving white lines between neighbours.
    canvas.Fill(left + 1, top + 1, kSwatch - 2, kSwatch - 2,
                Rgba8{swatch.r, swatch.g, swatch.b, 255});
    canvas.Number(static_cast<int>(i), left, top, kSwatch, kSwatch, TextColourOn(colours[i]));
  }
  return canvas;
}

// Every picture on one sheet, in play order, for judging the set side by side: 6x, or smaller
// for a picture that would not fit its tile at 6x.
Canvas ContactSheet(const std::vector<PictureSource>& pictures) {
  // A tile is 296 pixels: 288 for a picture of 48 at 6x, and 8 for spacing.
  constexpr int kMaxScale = 6, kFit = 48 * kMaxScale, kTile = kFit + 8;
  const int count = static_cast<int>(pictures.size());
  const int rows = (count + kSheetColumns - 1) / kSheetColumns;
  // At least one row, so that an empty set still gives a sheet with a real size.
  Canvas sheet(kSheetColumns * kTile, std::max(rows, 1) * kTile, Rgba8{235, 235, 235, 255});
  for (int i = 0; i < count; ++i) {
    const Image& image = pictures[i].image;
    // The 1 in the list keeps an image without pixels from causing a division by zero on the next
    // line.
    const int side = std::max({image.Width(), image.Height(), 1});
    // Whole-number scales keep the pixels square and even: a side of 64 gives 288 / 64 = 4, while
    // a side of 20 gives 14 and is held to 6.
    const int scale = std::clamp(kFit / side, 1, kMaxScale);
    // Centres the picture in its tile: 64 pixels at 4x take 256, leaving (296 - 256) / 2 = 20 on
    // the left.
    const int left = i % kSheetColumns * kTile + (kTile - image.Width() * scale) / 2;
    const int top = i / kSheetColumns * kTile + (kTile - image.Height() * scale) / 2;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        // Flips the rows, as the sheet is addressed from the top; fully transparent pixels are
        // then skipped and leave the sheet's background showing.
        const Rgba8 pixel = image.GetPixel(x, image.Height() - 1 - y);
        if (pixel.a != 0)
          sheet.Fill(left + x * scale, top + y * scale, scale, scale,
                     Rgba8{pixel.r, pixel.g, pixel.b, 255});
      }
  }
  return sheet;
}

// Returns the exit status for a usage error, so that main can print the text and leave in one
// statement.
int Usage() {
  std::fprintf(stderr,
               "usage: tessera-picture-compile [--pictures DIR] [--check | --preview DIR]\n"
               "  (no option)    compile DIR/src/*.txt into DIR/<id>.png and DIR/pictures.json\n"
               "  --check        exit 1 when the PNGs or the catalogue differ from the sources\n"
               "  --preview OUT  write OUT/<id>.png enlarged 12x with grid and colour numbers,\n"
               "                 and OUT/contact-sheet.png with every picture\n"
               "  DIR defaults to the assets' pictures folder\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = platform::PicturesFolder();
  std::string previewFolder;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check") {
      check = true;
    } else if (arg == "--preview" && i + 1 < argc) {
      previewFolder = argv[++i];
    } else if (arg == "--pictures" && i + 1 < argc) {
      folder = argv[++i];
    } else {
      // Also reached by --preview or --pictures without a value after it.
      return Usage();
    }
  }
  if (check && !previewFolder.empty()) return Usage();

  const platform::PictureSet set = platform::LoadPictureSources(folder);
  // One bad source stops every mode here, before anything is checked or written.
  if (!set.Ok()) {
    for (const std::string& error : set.errors) std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }

  if (check) {
    const std::vector<std::string> differences =
        platform::CheckCompiledPictures(folder, set.pictures);
    // All differences are listed before the exit status is set, so one run names everything that
    // is out of date.
    for (const std::string& difference : differences)
      std::fprintf(stderr, "out of date: %s\n", difference.c_str());
    if (!differences.empty()) {
      std::fprintf(stderr, "run tessera-picture-compile to rebuild %s\n", folder.c_str());
      return 1;
    }
    std::printf("%zu pictures up to date in %s\n", set.pictures.size(), folder.c_str());
    return 0;
  }

  if (!previewFolder.empty()) {
    if (!platform::files::CreateFolder(previewFolder)) {
      std::fprintf(stderr, "error: cannot create %s\n", previewFolder.c_str());
      return 1;
    }
    bool ok = true;
    for (const PictureSource& picture : set.pictures) {
      // &= evaluates the save whatever ok already holds, so one failed file does not stop the
      // later ones; && would skip them.
      ok &= platform::SavePngFile(previewFolder + "/" + picture.id + ".png",
                                  Preview(picture).ToImage());
      std::printf("%-18s %2dx%-2d %2zu colours\n", picture.id.c_str(), picture.image.Width(),
                  picture.image.Height(), platform::DistinctColours(picture.image).size());
    }
    ok &= platform::SavePngFile(previewFolder + "/contact-sheet.png",
                                ContactSheet(set.pictures).ToImage());
    if (!ok) std::fprintf(stderr, "error: some previews could not be written\n");
    return ok ? 0 : 1;
  }

  const std::vector<std::string> failures = platform::WriteCompiledPictures(folder, set.pictures);
  // Each failure is printed, and a single one is enough to make the exit status 1.
  for (const std::string& failure : failures) std::fprintf(stderr, "error: %s\n", failure.c_str());
  if (!failures.empty()) return 1;
  std::printf("compiled %zu pictures into %s\n", set.pictures.size(), folder.c_str());
  return 0;
}
