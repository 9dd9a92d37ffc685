// Picture import: decode (header checked first), area-average in linear light, quantize in OKLab
// (median cut seeds, then k-means), merge what cannot be told apart.
#include "level/picture_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/storage/json.h"

namespace picture_import {

namespace {

// Turns a PNG or JPEG into a small grid of cells painted from a limited palette. FromFile reads
// the bytes and FromBytes decodes them; both end in FromImage, which averages the source onto
// cells, makes OKLab points of the cells opaque enough, seeds centres by median cut, then
// alternates Refine and MergeOnePair until no two centres count as alike. The steps share index
// arrays: owner[i] is the centre of points[i] and where[i] is its cell. A refusal travels as a
// Result with an error text and no picture. NameFromFile works apart from this chain and cleans a
// file name for display.
float SrgbToLinear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A mean of OKLab points can land slightly outside the RGB range, so the value is clamped before
// the curve is applied.
float LinearToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Rounds to the nearest byte rather than truncating: 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float c) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// Linear-light RGB of OKLab (the inverse of LinearToOklab).
std::array<float, 3> OklabToLinear(const Lab& lab) {
  const float l_ = lab.L + 0.3963377774f * lab.a + 0.2158037573f * lab.b;
  const float m_ = lab.L - 0.1055613458f * lab.a - 0.0638541728f * lab.b;
  const float s_ = lab.L - 0.0894841775f * lab.a - 1.2914855480f * lab.b;
  // Cubing undoes the cube roots of LinearToOklab, so both matrix pairs must be changed together.
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
          -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
          -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

platform::Rgba8 LabToRgba(const Lab& lab) {
  const std::array<float, 3> linear = OklabToLinear(lab);
  return {ToByte(LinearToSrgb(linear[0])), ToByte(LinearToSrgb(linear[1])),
          ToByte(LinearToSrgb(linear[2])), 255};
}

// The level takes two colours as one when every channel differs by less than 0.1; the palette
// must never hold such a pair, or two printers would fill one colour.
bool LevelTakesAsOne(platform::Rgba8 x, platform::Rgba8 y) {
  // Works on the rounded bytes the level will see: a difference of 25 gives 0.098 and counts as
  // close, 26 gives 0.102 and does not.
  auto close = [](int p, int q) { return std::abs(p - q) / 255.0f < 0.1f; };
  return close(x.r, y.r) && close(x.g, y.g) && close(x.b, y.b);
}

// Colour is stored multiplied by alpha so that cells can be summed directly; dividing by a gives
// the real colour back, which needs a above 0.
struct Cell {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied linear light, then alpha
};

// For each output index along one axis, the source span [first, last] and the weight of each
// source index: box filtering, so every source pixel counts by how much of the cell it covers.
struct Span {
  // The last source index is not stored; it is first + weights.size() - 1.
  int first = 0;
  std::vector<float> weights;
};

// The weights of a span add up to about 1. Five source pixels onto two cells give a scale of 2.5:
// cell 0 takes pixels 0, 1, 2 with weights 0.4, 0.4, 0.2, and cell 1 takes pixels 2, 3, 4 with
// 0.2, 0.4, 0.4. When the output is longer than the source, a cell may lie inside one pixel and
// takes it with weight 1.
std::vector<Span> BoxSpans(int sourceLength, int outputLength) {
  std::vector<Span> spans(static_cast<size_t>(outputLength));
  const double scale = static_cast<double>(sourceLength) / outputLength;
  for (int o = 0; o < outputLength; ++o) {
    const double from = o * scale, to = (o + 1) * scale;
    const int first = static_cast<int>(std::floor(from));
    // Subtracting 1 after ceil leaves out a pixel that the cell merely touches at its edge; the
    // min keeps rounding error from stepping past the source's end.
    const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
    Span& span = spans[static_cast<size_t>(o)];
    span.first = first;
    for (int i = first; i <= last; ++i) {
      const double overlap = std::min(to, i + 1.0) - std::max(from, static_cast<double>(i));
      span.weights.push_back(static_cast<float>(std::max(0.0, overlap) / scale));
    }
  }
  return spans;
}

// The source averaged onto width x height cells, alpha-weighted in linear light.
std::vector<Cell> AreaAverage(const platform::Image& source, int width, int height) {
  // A channel has just 256 possible values, so the power function runs once per value instead of
  // once per pixel.
  std::array<float, 256> linear{};
  for (int i = 0; i < 256; ++i) linear[static_cast<size_t>(i)] = SrgbToLinear(i / 255.0f);
  const std::vector<Span> columns = BoxSpans(source.Width(), width);
  const std::vector<Span> rows = BoxSpans(source.Height(), height);
  // Rows first, into one line of cells per source row.
  std::vector<Cell> across(static_cast<size_t>(source.Height()) * width);
  const std::vector<platform::Rgba8>& pixels = source.Pixels();
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < width; ++x) {
      const Span& span = columns[static_cast<size_t>(x)];
      Cell sum;
      for (size_t k = 0; k < span.weights.size(); ++k) {
        const platform::Rgba8 p =
            pixels[static_cast<size_t>(y) * source.Width() + span.first + static_cast<int>(k)];
        // Weighting by alpha keeps the hidden colour of transparent pixels out of the average.
        // Half opaque red and half transparent sums to r 0.5 and a 0.5, which divides back to full
        // red.
        const float w = span.weights[k] * p.a / 255.0f;
        sum.r += w * linear[p.r];
        sum.g += w * linear[p.g];
        sum.b += w * linear[p.b];
        sum.a += w;
      }
      across[static_cast<size_t>(y) * width + x] = sum;
    }
  std::vector<Cell> cells(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const Span& span = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      Cell sum;
      for (size_t k = 0; k < span.weights.size(); ++k) {
        const Cell& c = across[static_cast<size_t>(span.first + static_cast<int>(k)) * width + x];
        // Alpha is not applied again here, since the row sums already carry it.
        const float w = span.weights[k];
        sum.r += w * c.r;
        sum.g += w * c.g;
        sum.b += w * c.b;
        sum.a += w * c.a;
      }
      cells[static_cast<size_t>(y) * width + x] = sum;
    }
  }
  return cells;
}

float Component(const Lab& lab, int axis) {
  return axis == 0 ? lab.L : axis == 1 ? lab.a : lab.b;
}

// Sums in double to limit rounding over many points. An empty member list gives zeros instead of a
// division by zero.
Lab Mean(const std::vector<Lab>& points, const std::vector<int>& members) {
  double L = 0, a = 0, b = 0;
  for (const int i : members) {
    L += points[static_cast<size_t>(i)].L;
    a += points[static_cast<size_t>(i)].a;
    b += points[static_cast<size_t>(i)].b;
  }
  const double n = std::max<size_t>(members.size(), 1);
  return {static_cast<float>(L / n), static_cast<float>(a / n), static_cast<float>(b / n)};
}

// Median cut: the box with the widest spread (times its share of points) is split at the
// median of its widest axis, until there are `count` boxes or none can be split.
std::vector<Lab> MedianCutSeeds(const std::vector<Lab>& points, int count) {
  // Boxes hold indices into points, not copies. The caller passes at least one point, so the first
  // box is not empty, and splitting never makes an empty one.
  std::vector<std::vector<int>> boxes(1);
  for (int i = 0; i < static_cast<int>(points.size()); ++i) boxes[0].push_back(i);
  auto spread = [&](const std::vector<int>& box, int& axis) {
    float best = -1.0f;
    for (int ax = 0; ax < 3; ++ax) {
      float lo = std::numeric_limits<float>::max(), hi = -lo;
      for (const int i : box) {
        lo = std::min(lo, Component(points[static_cast<size_t>(i)], ax));
        hi = std::max(hi, Component(points[static_cast<size_t>(i)], ax));
      }
      // On equal spreads the earlier axis wins, in the order L, a, b. Starting best at -1 lets
      // even a spread of 0 set the axis.
      if (hi - lo > best) {
        best = hi - lo;
        axis = ax;
      }
    }
    return best;
  };
  while (static_cast<int>(boxes.size()) < count) {
    int chosen = -1, chosenAxis = 0;
    // The score must exceed 0, so a box of identical colours is never split: a one-colour image
    // gives one seed whatever the count.
    double chosenScore = 0.0;
    for (int k = 0; k < static_cast<int>(boxes.size()); ++k) {
      if (boxes[static_cast<size_t>(k)].size() < 2) continue;
      int axis = 0;
      // The square root lets size count without drowning out contrast: spread 0.1 over 400 points
      // scores 2.0 and beats spread 0.3 over 25 points, which scores 1.5.
      const double score = spread(boxes[static_cast<size_t>(k)], axis) *
                           std::sqrt(static_cast<double>(boxes[static_cast<size_t>(k)].size()));
      if (score > chosenScore) {
        chosenScore = score;
        chosen = k;
        chosenAxis = axis;
      }
    }
    if (chosen < 0) break;
    std::vector<int>& box = boxes[static_cast<size_t>(chosen)];
    // A stable sort keeps equal values in their earlier order, so the split does not depend on how
    // the library sorts.
    std::stable_sort(box.begin(), box.end(), [&](int p, int q) {
      return Component(points[static_cast<size_t>(p)], chosenAxis) <
             Component(points[static_cast<size_t>(q)], chosenAxis);
    });
    // An odd box gives its extra point to the upper half: 5 becomes 2 and 3. The box is shrunk
    // before the push_back because that can reallocate boxes and invalidate the reference.
    std::vector<int> upper(box.begin() + static_cast<long>(box.size() / 2), box.end());
    box.resize(box.size() / 2);
    boxes.push_back(std::move(upper));
  }
  std::vector<Lab> seeds;
  for (const auto& box : boxes) seeds.push_back(Mean(points, box));
  return seeds;
}

// A tie goes to the lower index, which keeps the result repeatable. The centres must not be empty,
// as 0 is returned even then.
int Nearest(const Lab& point, const std::vector<Lab>& centres) {
  int best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (int k = 0; k < static_cast<int>(centres.size()); ++k) {
    const float d = Distance(point, centres[static_cast<size_t>(k)]);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

// Assigns every point to its nearest centre and moves the centres to their members' means;
// centres left without members go.
void Refine(const std::vector<Lab>& points, std::vector<Lab>& centres, std::vector<int>& owner,
            int rounds) {
  for (int round = 0; round < rounds; ++round) {
    bool moved = false;
    for (size_t i = 0; i < points.size(); ++i) {
      const int k = Nearest(points[i], centres);
      // Assignment comes before the test's result is used: owner is overwritten for every point,
      // whether or not it moved.
      moved = moved || owner[i] != k;
      owner[i] = k;
    }
    std::vector<std::vector<int>> members(centres.size());
    for (size_t i = 0; i < points.size(); ++i)
      members[static_cast<size_t>(owner[i])].push_back(static_cast<int>(i));
    std::vector<Lab> kept;
    for (const auto& group : members)
      if (!group.empty()) kept.push_back(Mean(points, group));
    // Dropping an empty centre shifts the indices after it, so owner no longer matches and another
    // round is needed before stopping.
    const bool dropped = kept.size() != centres.size();
    centres = std::move(kept);
    // Round 0 compares against owner values from before the call, which may be the initial zeros
    // or indices from before a merge, so stillness there proves nothing.
    if (!moved && !dropped && round > 0) break;
  }
  // The centres moved after the last assignment, so owner is renewed to match them; MergeOnePair
  // and FromImage both index centres through it. A centre left without points here gets no palette
  // entry.
  for (size_t i = 0; i < points.size(); ++i) owner[i] = Nearest(points[i], centres);
}

// Merges the closest pair of centres that a player (kMergeDistance) or the level (one colour
// within 0.1 per channel) could not tell apart, weighted by their members; false when none is.
bool MergeOnePair(const std::vector<Lab>& points, std::vector<Lab>& centres,
                  const std::vector<int>& owner) {
  int p = -1, q = -1;
  float closest = std::numeric_limits<float>::max();
  for (int i = 0; i < static_cast<int>(centres.size()); ++i)
    for (int j = i + 1; j < static_cast<int>(centres.size()); ++j) {
      const Lab& x = centres[static_cast<size_t>(i)];
      const Lab& y = centres[static_cast<size_t>(j)];
      const float d = Distance(x, y);
      // Both tests are needed. Black and the grey 25, 25, 25 lie about 0.21 apart in OKLab, far
      // over kMergeDistance, yet the level takes them as one colour.
      const bool alike = d < kMergeDistance || LevelTakesAsOne(LabToRgba(x), LabToRgba(y));
      if (alike && d < closest) {
        closest = d;
        p = i;
        q = j;
      }
    }
  if (p < 0) return false;
  std::vector<int> members;
  // The new centre is the mean of all points of both groups, not the midpoint of the two centres,
  // so a large group outweighs a small one. This relies on owner matching the current centres.
  for (size_t i = 0; i < points.size(); ++i)
    if (owner[i] == p || owner[i] == q) members.push_back(static_cast<int>(i));
  centres[static_cast<size_t>(p)] = Mean(points, members);
  // p is below q, so erasing q leaves p in place but shifts the later centres. owner is stale from
  // here until Refine runs again.
  centres.erase(centres.begin() + q);
  return true;
}

Result Refused(std::string why) {
  Result result;
  result.error = std::move(why);
  return result;
}

}  // namespace

// Expects colour already divided by its alpha. White, 1, 1, 1, gives L about 1 with a and b about
// 0.
Lab LinearToOklab(float r, float g, float b) {
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float Distance(const Lab& x, const Lab& y) {
  const float dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
  return std::sqrt(dL * dL + da * da + db * db);
}

std::string OptionsProblem(const Options& options) {
  if (std::find(std::begin(kSizes), std::end(kSizes), options.size) == std::end(kSizes))
    return "the size must be 32, 48 or 64 cells";
  if (options.colours < 2 || options.colours > kMaxColours)
    return "the number of colours must be from 2 to " + std::to_string(kMaxColours);
  return "";
}

Result FromImage(const platform::Image& source, const Options& options) {
  if (const std::string problem = OptionsProblem(options); !problem.empty())
    return Refused(problem);
  if (source.Empty()) return Refused("the image has no pixels");
  const int longSide = std::max(source.Width(), source.Height());
  auto scaled = [&](int side) {
    // The long side becomes exactly options.size, so smaller images are enlarged. At size 48, 4000
    // x 3000 gives 48 x 36; for 1000 x 5 the short side rounds to 0 and is raised to 1 so that the
    // grid has cells.
    return std::max(
        1, static_cast<int>(std::lround(static_cast<double>(side) * options.size / longSide)));
  };
  const int width = scaled(source.Width()), height = scaled(source.Height());
  const std::vector<Cell> cells = AreaAverage(source, width, height);

  std::vector<Lab> points;
  std::vector<int> where;  // the cell of each point
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const Cell& c = cells[static_cast<size_t>(i)];
    // This test also protects the divisions below from an alpha of 0.
    if (c.a < kAlphaCut) continue;
    points.push_back(LinearToOklab(c.r / c.a, c.g / c.a, c.b / c.a));
    where.push_back(i);
  }
  if (points.empty()) return Refused("the image is transparent: nothing in it could be painted");

  std::vector<Lab> centres = MedianCutSeeds(points, options.colours);
  std::vector<int> owner(points.size(), 0);
  // Must run before the first merge, which groups points by owner. Each merge removes one centre
  // and Refine never adds any, so the loop after it ends, at the latest with a single centre.
  Refine(points, centres, owner, 24);
  while (MergeOnePair(points, centres, owner)) Refine(points, centres, owner, 4);

  // Colours in order of first appearance, as the level numbers them.
  std::vector<int> order(centres.size(), -1);
  Picture picture;
  picture.image = platform::Image(width, height);
  for (size_t i = 0; i < points.size(); ++i) {
    // Maps a centre to its palette index, with -1 until a cell uses it. Points follow the cells
    // row by row, so if the first painted cell belongs to centre 5, that centre becomes palette
    // entry 0.
    int& index = order[static_cast<size_t>(owner[i])];
    if (index < 0) {
      index = static_cast<int>(picture.palette.size());
      picture.palette.push_back(LabToRgba(centres[static_cast<size_t>(owner[i])]));
    }
    // Cells copy the palette entry itself, so a painted pixel matches its palette colour exactly.
    // Cells below kAlphaCut are not written.
    picture.image.Pixels()[static_cast<size_t>(where[i])] =
        picture.palette[static_cast<size_t>(index)];
  }
  Result result;
  result.picture = std::move(picture);
  return result;
}

Result FromBytes(const std::uint8_t* data, std::size_t size, const Options& options) {
  // FromImage checks the options too, for callers that start there; checking here as well refuses
  // bad ones before the work of decoding.
  if (const std::string problem = OptionsProblem(options); !problem.empty())
    return Refused(problem);
  if (size == 0) return Refused("the file is empty");
  if (size > kMaxFileBytes) return Refused("the file is larger than 50 MB");
  platform::ImageResult decoded = platform::DecodePicture(data, size, kMaxPixels);
  if (!decoded.Ok()) {
    // The player's reason is chosen by the decoder's wording: "too large" is followed by details
    // after a colon, and "not a " opens the text for other formats. Rewording those messages
    // changes the branch taken here.
    if (decoded.error.find("too large") != std::string::npos)
      return Refused("the image is too large (" +
                     decoded.error.substr(decoded.error.find(": ") + 2) +
                     "): at most 40 megapixels and 8192 pixels a side");
    if (decoded.error.rfind("not a ", 0) == 0) return Refused("this is not a PNG or JPEG image");
    return Refused("the image is broken and cannot be read (" + decoded.error + ")");
  }
  return FromImage(*decoded.image, options);
}

std::string ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  // Passing an error code makes the filesystem calls report failure through it instead of
  // throwing.
  std::error_code failed;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, failed)) return "there is no such file";
  const std::uintmax_t size = std::filesystem::file_size(file, failed);
  if (failed) return "the file cannot be read";
  if (size > kMaxFileBytes) return "the file is larger than 50 MB";
  std::ifstream in(file, std::ios::binary);
  bytes.assign(static_cast<size_t>(size), 0);
  // A file that shrank since its size was taken gives a short read, which fails here. An empty
  // file passes, and FromBytes then refuses it.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    bytes.clear();
    return "the file cannot be read";
  }
  return "";
}

Result FromFile(const std::string& path, const Options& options) {
  std::vector<std::uint8_t> bytes;
  if (std::string why = ReadFile(path, bytes); !why.empty()) return Refused(std::move(why));
  return FromBytes(bytes.data(), bytes.size(), options);
}

std::string NameFromFile(std::string_view path) {
  // Both separators are recognised on every platform, so a Windows path is cut correctly elsewhere
  // too.
  const size_t slash = path.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // A dot in first place is not an extension: ".png" stays whole, while "a.b.png" becomes "a.b".
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  // Kept: printable ASCII and whole UTF-8 characters (the name goes into JSON text, which must
  // be valid UTF-8); control characters and stray bytes are dropped.
  std::string name;
  for (size_t i = 0; i < base.size();) {
    const auto byte = static_cast<unsigned char>(base[i]);
    // The lead byte tells the character's length; 0 marks a byte that cannot start one, such as a
    // stray continuation byte.
    const size_t length = byte < 0x80           ? 1
                          : (byte >> 5) == 0x6  ? 2
                          : (byte >> 4) == 0xe  ? 3
                          : (byte >> 3) == 0x1e ? 4
                                                : 0;
    bool whole = length > 0 && i + length <= base.size();
    for (size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(base[i + k]) & 0xc0) == 0x80;
    if (!whole) {
      // Skips one byte, not the claimed length, so that valid text after it survives: 0xC3
      // followed by "a" loses the first byte and keeps the "a".
      ++i;
      continue;
    }
    if (length == 1 && (byte < 0x20 || byte == 0x7f)) {
      ++i;
      continue;
    }
    if (length == 1 && byte == '_')
      name.push_back(' ');
    else
      name.append(base.substr(i, length));
    i += length;
  }
  if (name.size() > kMaxNameBytes) {
    // name[cut] is the first byte to go. If a three-byte character fills bytes 39 to 41, byte 40
    // is a continuation byte, so cut backs up to 39 and the whole character is dropped.
    size_t cut = kMaxNameBytes;
    // Never inside a UTF-8 character: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    name.resize(cut);
  }
  try {
    (void)platform::Json(name).dump();  // what JSON text refuses (surrogates, overlong forms)
  } catch (const std::exception&) {
    // The loop above checks only the shape of UTF-8, so some sequences can still be refused. All
    // non-ASCII bytes then go, and the ASCII part of the name is kept.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
               name.end());
  }
  // Trimming comes last because the underscore replacement, the cut and the removal can each leave
  // spaces at the ends.
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "My picture";
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  return name;
}

}  // namespace picture_import
