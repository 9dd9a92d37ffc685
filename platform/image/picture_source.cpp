// Parses picture sources and compiles, checks and writes the picture set with its catalogue.
#include "platform/image/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "platform/storage/storage.h"

namespace platform {

namespace {

// Grid character for a transparent pixel. It can never be a palette key, so the grid loop may skip
// it before looking anything up.
constexpr char kTransparent = '.';
// On the 0..1 scale of ToFloat this is 25.5 byte steps: a difference of 25 (0.098) still counts as
// similar, 26 (0.102) does not. The error text for similar palette colours states the same 26.
constexpr float kMergeTolerance = 0.1f;

// Takes '\r' off as well, because SplitLines cuts only at '\n' and CRLF text leaves one on each
// line. The result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
  const char* spaces = " \t\r";
  const std::size_t first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(spaces);
  return text.substr(first, last - first + 1);
}

// For grid rows, where leading spaces must stay: dropping them would shift the row's columns
// instead of letting the space be reported as an unknown character.
std::string_view TrimRight(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \t\r");
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The views point into `text`, which must outlive them. A final newline adds no empty line ("a\n"
// is one line), but blank lines in between are kept, so index + 1 is the line number used in
// messages.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string At(int line) {
  return "line " + std::to_string(line) + ": ";
}

std::string Quoted(char c) {
  // Other bytes are shown as hex, unquoted, such as 0x09 for a tab. The cast below keeps a
  // negative char from being widened to eight hex digits, which would not fit `code`.
  if (c >= 32 && c <= 126) return std::string("'") + c + "'";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned char>(c));
  return code;
}

// The compiler's own style for ids, beyond PictureIdProblem: lowercase words joined by dashes.
bool IsValidId(std::string_view id) {
  if (!PictureIdProblem(id).empty()) return false;
  if (id.empty() || id.front() == '-' || id.back() == '-') return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word && c != '-') return false;
    // Reading i - 1 is in range: the first character is known not to be a dash, so i is at least 1
    // here.
    if (c == '-' && id[i - 1] == '-') return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts #rrggbb (alpha becomes 255) and #rrggbbaa, in either letter case. "#ff8000" gives 255,
// 128, 0, 255. The two allowed lengths are odd, so after the '#' the digits always pair up and
// text[i + 1] exists.
std::optional<Rgba8> ParseColour(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 1; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[(i - 1) / 2] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Rgba8{channels[0], channels[1], channels[2], channels[3]};
}

// Red, green and blue must all be closer than the tolerance; one channel far enough apart makes
// the colours distinct. Alpha is ignored, so colours that differ only in alpha are similar.
bool AreSimilar(const glm::vec4& a, const glm::vec4& b, float tolerance) {
  return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance &&
         std::fabs(a.b - b.b) < tolerance;
}

// `line` and `text` (the colour as written) serve later error messages. `used` is set by the grid
// loop and checked once the whole grid has been read.
struct PaletteEntry {
  Rgba8 colour;
  int line = 0;
  std::string text;
  bool used = false;
};

PictureSourceResult Fail(std::string error) {
  PictureSourceResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

// Reads the header up to '---', then the grid, in one pass over the lines, and stops at the first
// problem. A picture is returned only when all checks pass, so callers never see a half-read one.
PictureSourceResult ParsePictureSource(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  std::string id, name;
  int idLine = 0, nameLine = 0;
  std::map<char, PaletteEntry> palette;
  std::vector<char> paletteOrder;
  // Lives outside the header loop because the grid continues from where that loop stops.
  std::size_t lineIndex = 0;
  bool separatorSeen = false;

  for (; lineIndex < lines.size(); ++lineIndex) {
    const int lineNumber = static_cast<int>(lineIndex) + 1;
    const std::string_view line = Trim(lines[lineIndex]);
    // Comments are recognised before palette entries, so a line starting with '#' never defines
    // '#' as a palette character.
    if (line.empty() || line.front() == '#') continue;
    if (line == "---") {
      separatorSeen = true;
      // The break skips the loop's own increment, so step past '---' here or it would be read as
      // the first grid row.
      ++lineIndex;
      break;
    }
    // A palette entry: one character, '=', a colour, optionally a '#' comment after a space.
    const std::string_view afterKey = Trim(line.substr(1));
    // Tested before the search for a colon, so ':' itself can be a palette character. "id: sun"
    // does not match, as its second character is 'd'.
    if (!afterKey.empty() && afterKey.front() == '=') {
      const char key = line.front();
      if (key < 33 || key > 126 || key == kTransparent || key == '=') {
        return Fail(At(lineNumber) + "palette character " + Quoted(key) +
                    " cannot be used ('.' is always transparent; use a printable ASCII character)");
      }
      const std::string_view value = Trim(afterKey.substr(1));
      // The colour ends at the first blank: "#ff0000 # red" gives "#ff0000" and the rest "# red".
      // Without a blank, valueEnd is npos and substr takes the whole value.
      const std::size_t valueEnd = value.find_first_of(" \t");
      const std::string_view colourText = value.substr(0, valueEnd);
      if (valueEnd != std::string_view::npos) {
        const std::string_view rest = Trim(value.substr(valueEnd));
        if (!rest.empty() && rest.front() != '#') {
          return Fail(At(lineNumber) + "unexpected text after the colour: '" + std::string(rest) +
                      "'");
        }
      }
      const std::optional<Rgba8> colour = ParseColour(colourText);
      if (!colour) {
        return Fail(At(lineNumber) + "bad colour '" + std::string(colourText) + "' for " +
                    Quoted(key) + " (expected #rrggbb or #rrggbbaa)");
      }
      // Alpha 0 is how the rest of the code recognises an empty pixel, so such a colour would draw
      // pixels that DistinctColours and PictureImageProblem then leave out.
      if (colour->a == 0) {
        return Fail(At(lineNumber) + "colour of " + Quoted(key) +
                    " has alpha 00, which is transparent: use '.' for transparent pixels");
      }
      // Checked before similarity, otherwise a character repeated with the same colour would be
      // reported as two colours that merge.
      if (auto found = palette.find(key); found != palette.end()) {
        return Fail(At(lineNumber) + "duplicate palette character " + Quoted(key) +
                    ", first defined on line " + std::to_string(found->second.line));
      }
      // Goes through the entries in the order they were written, so the earliest similar one is
      // named. For example #f00000 after #ff0000 is refused: red differs by 15 / 255 = 0.059 and
      // the other channels are equal.
      for (char other : paletteOrder) {
        const PaletteEntry& entry = palette[other];
        if (AreSimilar(ToFloat(entry.colour), ToFloat(*colour), kMergeTolerance)) {
          return Fail(At(lineNumber) + "colour " + std::string(colourText) + " of " + Quoted(key) +
                      " is within 0.1 in red, green and blue of " + entry.text + " of " +
                      Quoted(other) + " (line " + std::to_string(entry.line) +
                      "): a level would merge them; make them differ by 26 or more in a channel");
        }
      }
      // The map and paletteOrder must grow together: the loops over paletteOrder use palette[...],
      // which would silently create an empty entry for a missing key.
      palette[key] = PaletteEntry{*colour, lineNumber, std::string(colourText), false};
      paletteOrder.push_back(key);
      continue;
    }
    // Only the first colon separates, so a name may hold more of them: "name: Sun: rise" gives
    // "Sun: rise".
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      return Fail(At(lineNumber) +
                  "expected 'id: ...', 'name: ...', a palette entry 'X = #rrggbb' or '---'");
    }
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "id") {
      // Line numbers start at 1, so 0 means the field has not been seen yet.
      if (idLine != 0) {
        return Fail(At(lineNumber) + "second 'id:' line (first on line " + std::to_string(idLine) +
                    ")");
      }
      // Runs before IsValidId because it gives the more exact reason. Once it has passed, the id
      // holds no control characters and the next message can print it unescaped.
      if (const std::string problem = PictureIdProblem(value); !problem.empty()) {
        return Fail(At(lineNumber) + "id '" + PrintablePictureId(value) + "' " + problem);
      }
      if (!IsValidId(value)) {
        return Fail(At(lineNumber) + "id '" + std::string(value) +
                    "' must be lowercase words (a-z, 0-9) joined by single dashes");
      }
      id = std::string(value);
      idLine = lineNumber;
    } else if (key == "name") {
      if (nameLine != 0) {
        return Fail(At(lineNumber) + "second 'name:' line (first on line " +
                    std::to_string(nameLine) + ")");
      }
      if (value.empty()) return Fail(At(lineNumber) + "empty name");
      name = std::string(value);
      nameLine = lineNumber;
    } else {
      return Fail(At(lineNumber) + "unknown field '" + std::string(key) +
                  "' (expected 'id' or 'name')");
    }
  }

  if (idLine == 0) return Fail("missing 'id: ...' line");
  if (nameLine == 0) return Fail("missing 'name: ...' line");
  if (!separatorSeen) return Fail("empty grid: no '---' line before the grid");

  // Grid rows, with blank lines before the first and after the last row left out.
  std::size_t gridEnd = lines.size();
  while (gridEnd > lineIndex && TrimRight(lines[gridEnd - 1]).empty()) --gridEnd;
  while (lineIndex < gridEnd && TrimRight(lines[lineIndex]).empty()) ++lineIndex;
  // Past this point there is at least one row, and the first row is not blank, so width and height
  // are both at least 1.
  if (lineIndex >= gridEnd) return Fail("empty grid: no rows after '---'");

  const std::size_t firstRow = lineIndex;
  const int height = static_cast<int>(gridEnd - firstRow);
  // The first row sets the width for all the others. A blank line in the middle of the grid has
  // length 0 and is therefore reported as ragged.
  const int width = static_cast<int>(TrimRight(lines[firstRow]).size());
  Image image(width, height);
  bool anyOpaque = false;
  for (std::size_t index = firstRow; index < gridEnd; ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    const std::string_view row = TrimRight(lines[index]);
    if (static_cast<int>(row.size()) != width) {
      return Fail(At(lineNumber) + "ragged rows: this row has " + std::to_string(row.size()) +
                  " characters, the first row (line " + std::to_string(firstRow + 1) + ") has " +
                  std::to_string(width));
    }
    // The text shows the top row first while Image counts rows from the bottom. With height 3, the
    // first grid row goes to y = 2 and the last to y = 0.
    const int y = height - 1 - static_cast<int>(index - firstRow);
    for (int x = 0; x < width; ++x) {
      const char c = row[x];
      // Nothing to draw: the Image constructor has already filled every pixel with transparent
      // black.
      if (c == kTransparent) continue;
      auto found = palette.find(c);
      if (found == palette.end()) {
        return Fail(At(lineNumber) + "unknown character " + Quoted(c) + " in column " +
                    std::to_string(x + 1) + " (not in the palette)");
      }
      found->second.used = true;
      image.SetPixel(x, y, found->second.colour);
      anyOpaque = true;
    }
  }
  // PictureImageProblem would refuse this too, but here the message can speak of the grid.
  if (!anyOpaque) return Fail("empty grid: no pixel has a colour");
  if (std::string problem = PictureImageProblem(image); !problem.empty()) return Fail(problem);
  // Only possible after the last row. Following paletteOrder instead of the map, which sorts by
  // character, reports the first unused entry in file order.
  for (char key : paletteOrder) {
    const PaletteEntry& entry = palette[key];
    if (!entry.used) {
      return Fail(At(entry.line) + "palette character " + Quoted(key) +
                  " is never used in the grid");
    }
  }

  PictureSourceResult result;
  result.picture = PictureSource{std::move(id), std::move(name), std::move(image)};
  return result;
}

// Returns the reason the image is refused, or "" when it is acceptable. "Opaque" here means any
// alpha above 0, so one half-transparent pixel is enough.
std::string PictureImageProblem(const Image& image) {
  if (image.Width() <= 0 || image.Height() <= 0) return "the image is empty";
  if (image.Width() > kMaxPictureSide || image.Height() > kMaxPictureSide) {
    const std::string limit = std::to_string(kMaxPictureSide);
    return "the image is " + std::to_string(image.Width()) + "x" + std::to_string(image.Height()) +
           ", larger than " + limit + "x" + limit;
  }
  for (const Rgba8& pixel : image.Pixels())
    if (pixel.a != 0) return "";
  return "the image has no opaque pixel";
}

// Returns the rest of a sentence that starts with the id ("is empty"), or "" for no problem. Ids
// become file names such as id + ".png", so anything that could lead to another folder is refused.
// Looser than IsValidId: capitals, spaces and single dots pass.
std::string PictureIdProblem(std::string_view id) {
  if (id.empty()) return "is empty";
  if (id.size() > kMaxPictureIdLength)
    return "is longer than " + std::to_string(kMaxPictureIdLength) + " bytes";
  for (const char c : id) {
    if (c == '/' || c == '\\') return std::string("holds '") + c + "', which separates folders";
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters.
    // As unsigned values they pass, so UTF-8 text is accepted.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) return "holds the control character " + Quoted(c);
  }
  if (id.find("..") != std::string_view::npos) return "holds \"..\", which leads upward";
  return "";
}

// Makes a refused id fit for a message: overlong ids are cut and end in "...", and control
// characters are escaped.
std::string PrintablePictureId(std::string_view id) {
  std::string shown;
  for (const char c : id.substr(0, kMaxPictureIdLength)) {
    const auto code = static_cast<unsigned char>(c);
    // For a control character Quoted gives "0x0a"; dropping the leading 0 and adding a backslash
    // makes it "\x0a".
    shown += code < 0x20 || code == 0x7f ? "\\" + Quoted(c).substr(1) : std::string(1, c);
  }
  if (id.size() > kMaxPictureIdLength) shown += "...";
  return shown;
}

// Each pixel is compared with the colours already kept, in pixel order from the bottom left, so
// the first of a similar group stands for it. Similarity does not chain: with tolerance 0.1 and
// greys 0, 20, 40, the 20 is dropped as close to 0, but 40 is kept (0.157 away).
std::vector<glm::vec4> DistinctColours(const Image& image, float tolerance) {
  std::vector<glm::vec4> colours;
  for (const Rgba8& pixel : image.Pixels()) {
    if (pixel.a == 0) continue;
    const glm::vec4 colour = ToFloat(pixel);
    const bool known = std::any_of(colours.begin(), colours.end(), [&](const glm::vec4& c) {
      return AreSimilar(c, colour, tolerance);
    });
    if (!known) colours.push_back(colour);
  }
  return colours;
}

std::string PicturesFolder() {
  return AssetsFolder() + "/pictures";
}

// Collects problems and carries on, so one run reports them for all files; only an unreadable
// order.txt ends it early. Pictures come out in the order of order.txt, without those that failed,
// so check `errors` before treating the set as complete.
PictureSet LoadPictureSources(const std::string& picturesFolder) {
  namespace fs = std::filesystem;
  PictureSet set;
  const std::string srcFolder = picturesFolder + "/src";
  const std::optional<std::string> order = files::ReadAllText(srcFolder + "/order.txt");
  if (!order) {
    set.errors.push_back(srcFolder + "/order.txt: cannot be read");
    return set;
  }
  std::vector<std::string> ids;
  // Holds accepted ids only. It finds repeated lines here and unlisted files further down, while
  // `ids` keeps the order.
  std::map<std::string, int> listedOn;
  const std::vector<std::string_view> lines = SplitLines(*order);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    const std::string id(line);
    const int lineNumber = static_cast<int>(i) + 1;
    if (auto found = listedOn.find(id); found != listedOn.end()) {
      set.errors.push_back("order.txt: " + At(lineNumber) + "'" + id +
                           "' is listed twice (first on line " + std::to_string(found->second) +
                           ")");
      continue;
    }
    if (const std::string problem = PictureIdProblem(id); !problem.empty()) {
      set.errors.push_back("order.txt: " + At(lineNumber) + "id '" + PrintablePictureId(id) +
                           "' " + problem);
      continue;
    }
    if (!IsValidId(id)) {
      set.errors.push_back("order.txt: " + At(lineNumber) + "'" + id + "' is not a valid id");
      continue;
    }
    listedOn[id] = lineNumber;
    ids.push_back(id);
  }

  for (const std::string& id : ids) {
    const std::string file = id + ".txt";
    const std::optional<std::string> text = files::ReadAllText(srcFolder + "/" + file);
    if (!text) {
      set.errors.push_back(file + ": listed in order.txt but cannot be read");
      continue;
    }
    PictureSourceResult parsed = ParsePictureSource(*text);
    if (!parsed.Ok()) {
      set.errors.push_back(file + ": " + parsed.error);
      continue;
    }
    // Compiled files are named after the picture's id, so an id that differs from the file name
    // could land on another picture's PNG.
    if (parsed.picture->id != id) {
      set.errors.push_back(file + ": its id is '" + parsed.picture->id +
                           "', which differs from the file name");
      continue;
    }
    set.pictures.push_back(std::move(*parsed.picture));
  }

  std::error_code error;
  std::vector<std::string> unlisted;
  // With the error_code argument, a folder that cannot be opened gives no entries instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(srcFolder, error)) {
    const fs::path path = entry.path();
    if (path.extension() != ".txt" || path.filename() == "order.txt") continue;
    // Looks in listedOn, not in set.pictures, so a listed file that failed to parse is not also
    // reported as unlisted.
    if (listedOn.count(path.stem().string()) == 0) unlisted.push_back(path.filename().string());
  }
  // Directory order is unspecified; sorting keeps the messages the same from run to run.
  std::sort(unlisted.begin(), unlisted.end());
  for (const std::string& file : unlisted) {
    set.errors.push_back(file + ": not listed in order.txt");
  }
  return set;
}

// WriteCompiledPictures stores exactly this text and CheckCompiledPictures compares it byte for
// byte, so even a change in spacing makes stored catalogues count as different until they are
// written again. No pictures gives "[]" and a newline.
std::string PictureCatalogueText(const std::vector<PictureSource>& pictures) {
  std::string text = "[";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const PictureSource& picture = pictures[i];
    text += i == 0 ? "\n  " : ",\n  ";
    text += ToJson(PictureCatalogueEntry{picture.id, picture.name, picture.id + ".png"});
  }
  text += pictures.empty() ? "]\n" : "\n]\n";
  return text;
}

namespace {

// Bare file names, sorted, from this folder only and not from subfolders such as src. A folder
// that cannot be opened gives an empty list.
std::vector<std::string> PngFilesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SizeText(const Image& image) {
  return std::to_string(image.Width()) + "x" + std::to_string(image.Height());
}

}  // namespace

// Changes nothing on disk. Returns one line per mismatch, and an empty list when the PNGs and the
// catalogue are what WriteCompiledPictures would produce from these pictures.
std::vector<std::string> CheckCompiledPictures(const std::string& picturesFolder,
                                               const std::vector<PictureSource>& pictures) {
  std::vector<std::string> differences;
  std::set<std::string> expected;
  for (const PictureSource& picture : pictures) {
    const std::string file = picture.id + ".png";
    expected.insert(file);
    const ImageResult compiled = LoadPngFile(picturesFolder + "/" + file);
    if (!compiled.Ok()) {
      differences.push_back(file + ": missing or unreadable (" + compiled.error + ")");
      continue;
    }
    const Image& have = *compiled.image;
    // Must come before the pixel loop, which indexes both images by one counter. Equal pixel
    // counts would not do: 2x8 and 4x4 both have 16 pixels but different rows.
    if (have.Width() != picture.image.Width() || have.Height() != picture.image.Height()) {
      differences.push_back(file + ": is " + SizeText(have) + ", src/" + picture.id +
                            ".txt gives " + SizeText(picture.image));
      continue;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < have.Pixels().size(); ++i) {
      // Exact comparison of all four channels. A fully transparent pixel must also be 0, 0, 0 in
      // colour, as the parser leaves it.
      if (!(have.Pixels()[i] == picture.image.Pixels()[i])) ++differing;
    }
    if (differing > 0) {
      differences.push_back(file + ": " + std::to_string(differing) + " pixels differ from src/" +
                            picture.id + ".txt");
    }
  }
  for (const std::string& file : PngFilesIn(picturesFolder)) {
    if (expected.count(file) == 0) differences.push_back(file + ": no source gives it");
  }
  const std::optional<std::string> catalogue =
      files::ReadAllText(picturesFolder + "/pictures.json");
  if (!catalogue) {
    differences.push_back("pictures.json: missing");
  } else if (*catalogue != PictureCatalogueText(pictures)) {
    differences.push_back("pictures.json: differs from the sources and order.txt");
  }
  return differences;
}

// Makes the folder match `pictures`: writes each PNG, removes the other PNGs, then writes the
// catalogue. After a failed file it goes on and returns all failures; only a folder that cannot be
// created stops it.
std::vector<std::string> WriteCompiledPictures(const std::string& picturesFolder,
                                               const std::vector<PictureSource>& pictures) {
  std::vector<std::string> failures;
  if (!files::CreateFolder(picturesFolder)) {
    failures.push_back(picturesFolder + ": cannot create the folder");
    return failures;
  }
  std::set<std::string> expected;
  for (const PictureSource& picture : pictures) {
    const std::string file = picture.id + ".png";
    // Recorded before saving, so a failed write does not make the existing PNG look stale and get
    // deleted below.
    expected.insert(file);
    if (!SavePngFile(picturesFolder + "/" + file, picture.image)) {
      failures.push_back(file + ": cannot be written");
    }
  }
  // Deletes every .png directly in the folder that no picture accounts for, including ones put
  // there by hand. An empty `pictures` list removes them all.
  for (const std::string& file : PngFilesIn(picturesFolder)) {
    if (expected.count(file) != 0) continue;
    std::error_code error;
    // remove also returns false when the file is already gone, so that counts as a failure too.
    if (!std::filesystem::remove(picturesFolder + "/" + file, error)) {
      failures.push_back(file + ": stale, cannot be removed");
    }
  }
  if (!files::WriteAllText(picturesFolder + "/pictures.json", PictureCatalogueText(pictures))) {
    failures.push_back("pictures.json: cannot be written");
  }
  return failures;
}

}  // namespace platform
