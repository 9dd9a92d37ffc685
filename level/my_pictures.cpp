// MyPictures: the imported pictures' index and images in the key-value store.
#include "level/my_pictures.h"

#include <algorithm>
#include <exception>

#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "platform/core/log.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

namespace my_pictures {

namespace {

// Keeps imported pictures in the key-value store as one index record of ids and names plus a
// base64 PNG per picture under its own key. Import and ImportFile turn raw input into a picture
// and pass it to Store, which picks an id, writes image and index, and then adds the picture to a
// live ArtDatabase if given one. LoadInto goes the other way, from stored text back to database
// entries. The index is read afresh for each operation, so no copy here can go stale.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Every started group of 3 bytes becomes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for those past the end, then cuts them into
    // four 6-bit indices.
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                            (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                            (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0u);
    text.push_back(kBase64[(n >> 18) & 63]);
    text.push_back(kBase64[(n >> 12) & 63]);
    // A last group of one byte ends in "==", one of two bytes in a single "=".
    text.push_back(i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=');
    text.push_back(i + 2 < bytes.size() ? kBase64[n & 63] : '=');
  }
  return text;
}

// Empty on anything that is not base64.
std::vector<std::uint8_t> FromBase64(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  // Encoded text always comes in groups of four. An empty text passes this test and also yields no
  // bytes.
  if (text.size() % 4 != 0) return bytes;
  std::uint32_t n = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // Padding may start only in the last two places: in a text of 8 characters, an '=' at index
      // 6 or 7 ends the data, while one at index 5 rejects it all.
      if (i + 2 < text.size()) return {};
      break;
    }
    const char* at = std::find(kBase64, kBase64 + 64, c);
    if (at == kBase64 + 64) return {};
    // Bits already written out drift up and off the unsigned value; only the lowest `bits` of n
    // still matter.
    n = (n << 6) | static_cast<std::uint32_t>(at - kBase64);
    bits += 6;
    // Four characters give three bytes: the count runs 6, 12 (a byte out, 4 left), 10 (a byte out,
    // 2 left), 8 (a byte out, 0 left).
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((n >> bits) & 0xff));
    }
  }
  return bytes;
}

// The save record's completed list without `artId`, other fields as stored; empty when the
// record does not list it (or cannot be read: it is then left for its own reader to report).
std::string SaveRecordWithout(const std::string& artId) {
  platform::KeyValueStore& store = platform::Store();
  if (!store.HasKey(GameManager::kSaveKey)) return "";
  try {
    // Edited as plain JSON rather than through GameManager::Save, so fields that struct does not
    // know survive the rewrite.
    platform::Json record = platform::ParseJson(store.GetString(GameManager::kSaveKey));
    if (!record.is_object()) return "";
    auto levels = record.find("Levels");
    if (levels == record.end() || !levels->is_array()) return "";
    platform::Json kept = platform::Json::array();
    for (const platform::Json& id : *levels)
      if (!(id.is_string() && id.get<std::string>() == artId)) kept.push_back(id);
    // An equal size means nothing was dropped, and the empty result spares the caller a needless
    // write of the save.
    if (kept.size() == levels->size()) return "";
    *levels = std::move(kept);
    return record.dump();
  } catch (const std::exception&) {
    return "";
  }
}

// Why no more pictures can be imported, or "".
std::string FullProblem() {
  // Counts index entries, including those whose image LoadInto had to leave out.
  if (static_cast<int>(ReadIndex().Pictures.size()) < kMaxPictures) return "";
  return "there are " + std::to_string(kMaxPictures) +
         " pictures of yours already: remove one first";
}

Added Refused(std::string why) {
  Added added;
  added.error = std::move(why);
  return added;
}

}  // namespace

// Storing, loading and removing all build the key here; changing the prefix would orphan images
// already stored.
std::string ImageKey(const std::string& artId) {
  return "MyPicture_" + artId;
}

bool IsImportedId(const std::string& artId) {
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  return artId.rfind(kIdPrefix, 0) == 0;
}

Index ReadIndex() {
  Index index;
  platform::ReadRecord(platform::Store(), kIndexKey, index, "MyPictures could not be read whole");
  return index;
}

int LoadInto(ArtDatabase& database) {
  platform::KeyValueStore& store = platform::Store();
  int added = 0;
  for (const Entry& entry : ReadIndex().Pictures) {
    if (!IsImportedId(entry.ArtId)) {
      platform::LogError("MyPictures: '" + platform::PrintablePictureId(entry.ArtId) +
                         "' is not an imported picture's id; left out");
      continue;
    }
    const std::vector<std::uint8_t> png = FromBase64(store.GetString(ImageKey(entry.ArtId)));
    // A bad image skips only this entry. The index is not rewritten, so the picture stays listed
    // and can still be removed.
    platform::ImageResult image = platform::DecodePng(png);
    if (!image.Ok()) {
      platform::LogError("MyPictures: the image of '" + entry.ArtId + "' cannot be read (" +
                         image.error + "); left out");
      continue;
    }
    if (database.AddPicture(entry.ArtId, entry.ArtName, std::move(*image.image))) ++added;
  }
  return added;
}

Added Import(const std::uint8_t* data, std::size_t size, const std::string& fileName,
             const picture_import::Options& options, ArtDatabase* database) {
  // Checked before decoding, so a full collection is refused without that work.
  if (const std::string full = FullProblem(); !full.empty()) return Refused(full);
  picture_import::Result made = picture_import::FromBytes(data, size, options);
  if (!made.Ok()) return Refused(made.error);
  return Store(std::move(*made.picture), picture_import::NameFromFile(fileName), database);
}

Added Store(picture_import::Picture picture, const std::string& name, ArtDatabase* database) {
  Index index = ReadIndex();
  // A counter that only grows: an id never comes back, so nothing kept under an old picture's
  // id (a grey preview file) can be taken for a new one's.
  std::string artId;
  do {
    // Next advances even when a candidate is taken: starting at 7 with 7 in use, the picture gets
    // 8 and the index is stored with 9. The key test also catches an image whose index entry is
    // gone.
    artId = kIdPrefix + std::to_string(index.Next++);
  } while ((database && database->GetPixelArtObject(artId)) ||
           platform::Store().HasKey(ImageKey(artId)));
  const std::vector<std::uint8_t> png = platform::EncodePng(picture.image);
  if (png.empty()) return Refused("the picture could not be encoded");
  // Changes only the local copy; if the write below fails, the stored list and counter are not
  // updated from here.
  index.Pictures.push_back({artId, name});
  if (!platform::WriteRecordTexts(platform::Store(), {{ImageKey(artId), ToBase64(png)},
                                                      {kIndexKey, platform::ToJson(index)}}))
    return Refused("the picture could not be stored");
  // Added only after the write succeeded, so the player never sees a picture that was not stored.
  // Without a database the picture is just stored, for a later LoadInto.
  if (database && !database->AddPicture(artId, name, picture.image))
    return Refused("the picture could not be added");
  Added added;
  added.artId = artId;
  added.name = name;
  added.palette = std::move(picture.palette);
  platform::LogInfo("MyPictures: imported '" + name + "' as " + artId);
  return added;
}

Added ImportFile(const std::string& path, const picture_import::Options& options,
                 ArtDatabase* database) {
  if (const std::string full = FullProblem(); !full.empty()) return Refused(full);
  picture_import::Result made = picture_import::FromFile(path, options);
  if (!made.Ok()) return Refused(made.error);
  return Store(std::move(*made.picture), picture_import::NameFromFile(path), database);
}

bool Remove(const std::string& artId) {
  Index index = ReadIndex();
  auto found = std::find_if(index.Pictures.begin(), index.Pictures.end(),
                            [&](const Entry& entry) { return entry.ArtId == artId; });
  // Both tests must hold, so a catalogue picture's id is refused even if the index lists it.
  if (!IsImportedId(artId) || found == index.Pictures.end()) return false;
  index.Pictures.erase(found);
  platform::KeyValueStore& store = platform::Store();
  // Next is written back unchanged, so the removed id stays used up.
  std::vector<std::pair<std::string, std::string>> writes{{kIndexKey, platform::ToJson(index)}};
  // The save record joins the same write only when it lists the picture as completed.
  if (std::string save = SaveRecordWithout(artId); !save.empty())
    writes.emplace_back(GameManager::kSaveKey, std::move(save));
  // The index goes first: once it no longer names the picture, what is left of it is never read.
  platform::WriteRecordTexts(store, writes);
  store.DeleteKey(ImageKey(artId));
  // Painted progress is stored under its own key and goes as well. A loaded ArtDatabase is not
  // touched here.
  store.DeleteKey(PixelArt::SaveKey(artId));
  platform::LogInfo("MyPictures: removed " + artId);
  return true;
}

}  // namespace my_pictures
