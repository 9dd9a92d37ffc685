// The editable text form of a picture (id, name, palette, character grid), its parser, and the
// compiled picture set: one PNG per picture plus the catalogue pictures.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/image/image.h"
#include "platform/storage/json.h"

namespace platform {

// A source reads:
//   id: heart                 lowercase words joined by dashes
//   name: Heart
//   # a comment line
//   R = #e23b3b               one ASCII character = one colour, #rrggbb or #rrggbbaa
//   ---
//   ..RR..RR..                the grid, top row first as the picture is seen; '.' is transparent
// Every grid row has the same length. Palette colours must differ by at least 0.1 (26 of 255)
// in some channel, else a level would merge them into one colour; every palette character must
// be used in the grid.
struct PictureSource {
  std::string id;
  std::string name;
  Image image;  // pixel order: the grid's last row is row 0
};

struct PictureSourceResult {
  std::optional<PictureSource> picture;
  std::string error;  // "line N: ..." where a line is to blame
  bool Ok() const { return picture.has_value(); }
};

PictureSourceResult ParsePictureSource(std::string_view text);

// Largest picture side, in pixels, that a level is built for. The picture compiler and the
// game's picture database refuse larger pictures through PictureImageProblem, with one message.
inline constexpr int kMaxPictureSide = 512;

// Why an image cannot be played as a picture, or empty when it can: it has no pixels, a side
// longer than kMaxPictureSide, or no pixel with non-zero alpha.
std::string PictureImageProblem(const Image& image);

// Longest picture id, in bytes. Ids become parts of file names (the compiled PNG, the map's
// preview cache) and of store keys, so they stay well inside a file name's 255 bytes.
inline constexpr std::size_t kMaxPictureIdLength = 64;

// Why text cannot be a picture's id, or empty when it can: it is empty, longer than
// kMaxPictureIdLength, or holds '/', '\\', "..", NUL or another control character, any of
// which could make a path built from the id point somewhere else. The picture compiler and the
// game's picture database both refuse such ids through here, with one message.
std::string PictureIdProblem(std::string_view id);

// The id as it can be shown in a log line: control characters as \xNN, cut after
// kMaxPictureIdLength bytes with "...".
std::string PrintablePictureId(std::string_view id);

// The colours a level makes of the image: pixels with alpha 0 skipped, each other pixel joining
// the first colour whose red, green and blue each differ from it by less than tolerance (matched
// against that colour's first pixel), else starting a new one. In order of first appearance.
std::vector<glm::vec4> DistinctColours(const Image& image, float tolerance = 0.1f);

// One entry of pictures.json; Image is the PNG's file name beside the catalogue.
struct PictureCatalogueEntry {
  std::string ArtId;
  std::string ArtName;
  std::string Image;
  TESSERA_JSON_RECORD(PictureCatalogueEntry, ArtId, ArtName, Image)
};

// The folder of compiled pictures, AssetsFolder() + "/pictures"; the sources are in its "src".
std::string PicturesFolder();

// Every source of a pictures folder in play order: src/order.txt lists the ids, one a line
// (blank lines and '#' comments ignored), and src/<id>.txt is each source. Errors name the
// file: a listed id without a source, a source not listed, an id listed twice, a source whose
// id differs from its file name, and every parse error.
struct PictureSet {
  std::vector<PictureSource> pictures;
  std::vector<std::string> errors;
  bool Ok() const { return errors.empty(); }
};
PictureSet LoadPictureSources(const std::string& picturesFolder);

// The text of pictures.json for these pictures: one entry per line, in their order.
std::string PictureCatalogueText(const std::vector<PictureSource>& pictures);

// What in picturesFolder differs from the pictures: missing or different PNGs (compared pixel
// by pixel), PNGs that no picture gives, and a missing or different pictures.json. Empty when
// the compiled files are up to date.
std::vector<std::string> CheckCompiledPictures(const std::string& picturesFolder,
                                               const std::vector<PictureSource>& pictures);

// Writes <id>.png for every picture and pictures.json, and removes PNGs no picture gives.
// Returns the failures (empty on success).
std::vector<std::string> WriteCompiledPictures(const std::string& picturesFolder,
                                               const std::vector<PictureSource>& pictures);

}  // namespace platform
