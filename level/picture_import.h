// Turning an outside PNG or JPEG (a photo too) into a picture a level can be built from: scaled
// to a few dozen cells, reduced to a small palette the player can tell apart, transparent parts
// left empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/image.h"

namespace picture_import {

/// The long sides a picture can be made at, in cells.
inline constexpr int kSizes[] = {32, 48, 64};
inline constexpr int kDefaultSize = 48;
/// Most colours a picture gets (its printers must fit beside it).
inline constexpr int kMaxColours = 12;
/// Files larger than this are refused before they are read.
inline constexpr std::size_t kMaxFileBytes = 50u * 1024u * 1024u;
/// Images with more pixels than this are refused from their header, before decoding.
inline constexpr long long kMaxPixels = 40'000'000;
/// Palette colours closer than this in OKLab (Euclidean, L in 0..1) are merged: about a
/// just-noticeable difference, so two printers never offer shades a player cannot tell apart.
inline constexpr float kMergeDistance = 0.04f;
/// A cell whose averaged alpha is below this (of 1) stays empty.
inline constexpr float kAlphaCut = 0.5f;
/// Longest shown name, in bytes.
inline constexpr std::size_t kMaxNameBytes = 40;

struct Options {
  int size = kDefaultSize;    ///< one of kSizes
  int colours = kMaxColours;  ///< 2 to kMaxColours
};

/// Why the options cannot be used, or empty.
std::string OptionsProblem(const Options& options);

struct Picture {
  platform::Image image;                 ///< opaque cells and empty (alpha 0) ones
  std::vector<platform::Rgba8> palette;  ///< the colours, in order of first appearance
};

struct Result {
  std::optional<Picture> picture;
  std::string error;  ///< a sentence a player can read
  bool Ok() const { return picture.has_value(); }
};

/// The file's bytes (PNG or JPEG) made into a picture. Deterministic: the same bytes and options
/// always give the same picture. Refuses, with the reason, empty or broken files, other formats,
/// more than kMaxFileBytes or kMaxPixels, and an image with nothing opaque.
Result FromBytes(const std::uint8_t* data, std::size_t size, const Options& options);
/// Reads a whole file, its size checked first; the player's reason when it cannot be, else "".
std::string ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes);
/// The same from a file, whose size is checked before it is read.
Result FromFile(const std::string& path, const Options& options);

/// A decoded image made into a picture (the steps after decoding, for tests and tools).
Result FromImage(const platform::Image& source, const Options& options);

/// The name a picture from this file is shown with: the file's base name without its folder and
/// extension, control characters dropped, cut to kMaxNameBytes (never inside a UTF-8
/// character); "My picture" when nothing is left.
std::string NameFromFile(std::string_view path);

/// OKLab of a colour given in linear-light RGB 0..1 (L about 0..1).
struct Lab {
  float L = 0.0f, a = 0.0f, b = 0.0f;
};
Lab LinearToOklab(float r, float g, float b);
float Distance(const Lab& x, const Lab& y);

}  // namespace picture_import
