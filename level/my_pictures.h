// MyPictures: the pictures a player imported, kept in the key-value store (so they live in the
// data folder on desktop and in IndexedDB in the browser): an index of ids and names, and each
// picture's PNG. Ids are made here ("my-" and a counter that never goes back), never from a
// file's name.
#pragma once

#include <string>
#include <vector>

#include "level/picture_import.h"
#include "platform/image/image.h"
#include "platform/storage/json_record.h"

class ArtDatabase;

namespace my_pictures {

/// The index, stored under kIndexKey.
struct Entry {
  std::string ArtId;
  std::string ArtName;
  TESSERA_JSON_RECORD(Entry, ArtId, ArtName)
};
struct Index {
  int Next = 1;  ///< the number of the next id
  std::vector<Entry> Pictures;
  TESSERA_JSON_RECORD(Index, Next, Pictures)
};

inline constexpr const char* kIndexKey = "MyPictures";
/// Ids of imported pictures start so: built-in ids never do (they are checked at import).
inline constexpr const char* kIdPrefix = "my-";
/// Most pictures kept at once.
inline constexpr int kMaxPictures = 60;
/// Where one picture's PNG is kept (as base64 text).
std::string ImageKey(const std::string& artId);

/// Whether the id is one this store makes.
bool IsImportedId(const std::string& artId);

/// The index as stored; empty when there is none (an unreadable one is logged).
Index ReadIndex();

/// Every imported picture that can be read, in import order, added to the database; an entry
/// whose image is missing or broken is logged and left out. Returns how many were added.
int LoadInto(ArtDatabase& database);

struct Added {
  std::string artId;  ///< empty when refused
  std::string name;
  std::vector<platform::Rgba8> palette;
  std::string error;
};

/// Imports a file's bytes: made into a picture, stored (index and image in one write) and added
/// to the database (when given). Refused with a player's reason and nothing changed otherwise.
Added Import(const std::uint8_t* data, std::size_t size, const std::string& fileName,
             const picture_import::Options& options, ArtDatabase* database);
/// Stores a picture made already under a new id and adds it to the database (when given).
Added Store(picture_import::Picture picture, const std::string& name, ArtDatabase* database);
/// The same from a file on disk.
Added ImportFile(const std::string& path, const picture_import::Options& options,
                 ArtDatabase* database);

/// Removes an imported picture: its index entry and image, its stored progress ("Art_" + id),
/// its entry in the completed list of the save record, and its grey preview file. False when
/// the id is not an imported picture's.
bool Remove(const std::string& artId);

}  // namespace my_pictures
