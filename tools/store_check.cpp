// tessera-store-check: reads a data folder's key-value store back the way the next start of the
// game would find it, and prints one JSON line: whether it opened and is whole, whether every
// record decodes, the money and what upgrades cost of it, the completed pictures and each
// picture's painted cells.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/data_folder_lock.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace {

// The file the game's store opens in its data folder.
constexpr const char* kStoreFile = "store.sqlite";
constexpr const char* kArtPrefix = "Art_";

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: tessera-store-check --data-dir DIR\n"
               "Opens DIR/store.sqlite as the game would (without creating it), checks that the\n"
               "file is whole and that every record decodes, and prints one JSON line:\n"
               "  exists, opened, integrity, decoded, problems (what did not decode),\n"
               "  money (Save_V2's Money, 0 without a record), upgrade_spending (the prices of\n"
               "  the upgrade levels bought with money since the last one a video gave: each\n"
               "  upgrade's last TempRewardedCounter levels), completed (Save_V2's Levels),\n"
               "  painted {ArtId: cells in Art_<ArtId>}, cells {ArtId: cells of the built-in\n"
               "  picture}, painted_total.\n"
               "A missing store is an empty one (a game never started). It holds the data\n"
               "folder's lock while it reads, as the game does. Exit status: 0 when the store\n"
               "opened and every record decoded, 1 otherwise, 2 on a usage error, 4 when another\n"
               "process uses the data folder.\n");
}

// Opaque pixels of every built-in picture: the cells its level has.
std::map<std::string, long long> PictureCells() {
  std::map<std::string, long long> cells;
  platform::World world;
  ArtDatabase& database = world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
  database.LoadCatalogue(platform::AssetsFolder() + "/pictures/pictures.json");
  for (const auto& picture : database.PixelArtImages) {
    long long opaque = 0;
    for (const platform::Rgba8& pixel : picture->Image.Pixels()) opaque += pixel.a != 0;
    cells[picture->ArtId] = opaque;
  }
  return cells;
}

// One stored entry as the store's table holds it.
struct StoredEntry {
  std::string key;
  int kind = 0;  // 0: int, 1: string (the store's own kinds)
  std::string text;
};

// Reads every entry; false with a reason when the file cannot be opened or read or is not
// whole. A store killed before its table was made holds nothing.
bool ReadEntries(const std::string& path, std::vector<StoredEntry>& out, std::string& integrity,
                 std::string& error) {
  sqlite3* db = nullptr;
  // Read-write as the game opens it (a write-ahead log left by a killed run is replayed the
  // same way), but never created.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  bool ok = true;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
    integrity.clear();
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* line = sqlite3_column_text(statement, 0);
      if (!integrity.empty()) integrity += "; ";
      integrity += line ? reinterpret_cast<const char*>(line) : "";
    }
  } else {
    integrity = sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  if (integrity != "ok") {
    error = "not whole: " + integrity;
    ok = false;
  }
  bool hasTable = false;
  if (ok && sqlite3_prepare_v2(
                db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entries'", -1,
                &statement, nullptr) == SQLITE_OK) {
    hasTable = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
  }
  if (ok && hasTable) {
    if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM entries ORDER BY key",
                           -1, &statement, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
      ok = false;
    } else {
      int step;
      while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        StoredEntry entry;
        const unsigned char* key = sqlite3_column_text(statement, 0);
        entry.key = key ? std::string(reinterpret_cast<const char*>(key),
                                      static_cast<size_t>(sqlite3_column_bytes(statement, 0)))
                        : "";
        entry.kind = sqlite3_column_int(statement, 1);
        if (entry.kind == 1) {
          const unsigned char* text = sqlite3_column_text(statement, 3);
          entry.text = text ? std::string(reinterpret_cast<const char*>(text),
                                          static_cast<size_t>(sqlite3_column_bytes(statement, 3)))
                            : "";
        } else {
          entry.text = std::to_string(sqlite3_column_int64(statement, 2));
        }
        out.push_back(std::move(entry));
      }
      if (step != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        ok = false;
      }
      sqlite3_finalize(statement);
    }
  }
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
      dataDir = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "error: unknown or incomplete option '%s'\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }
  if (dataDir.empty()) {
    Usage(stderr);
    return 2;
  }
  platform::LogCapture quiet;  // the catalogue's and codec's lines stay out of the report
  // A game running on the folder may be writing: read only what it has left.
  platform::DataFolderLock lock;
  std::string lockError;
  if (!lock.Acquire(dataDir, lockError)) {
    std::fprintf(stderr, "error: %s\n", lockError.c_str());
    return 4;
  }
  const std::string path = (std::filesystem::path(dataDir) / kStoreFile).string();
  std::error_code missing;
  const bool exists = std::filesystem::exists(path, missing);

  std::vector<StoredEntry> entries;
  std::string integrity = exists ? "" : "ok";
  std::string openError;
  const bool opened = !exists || ReadEntries(path, entries, integrity, openError);

  platform::Json problems = platform::Json::array();
  if (!opened) problems.push_back("store: " + openError);
  const std::map<std::string, long long> pictureCells = PictureCells();
  int money = 0;
  long long upgradeSpending = 0;
  std::vector<std::string> completed;
  platform::Json painted = platform::Json::object();
  long long paintedTotal = 0;
  for (const StoredEntry& entry : entries) {
    const bool isSave = entry.key == GameManager::kSaveKey;
    const bool isArt = entry.key.rfind(kArtPrefix, 0) == 0;
    if ((isSave || isArt) && entry.kind != 1) {
      problems.push_back(entry.key + ": holds a number, not a record");
      continue;
    }
    try {
      if (isSave) {
        const GameManager::Save save = platform::FromJson<GameManager::Save>(entry.text);
        money = save.Money;
        completed = save.Levels;
        for (const GameManager::Upgrade& upgrade : save.Upgrades) {
          GameManager::Upgrade bought = upgrade;
          for (int n = std::max(upgrade.TempRewardedCounter, 0); n > 0; --n) {
            bought.UpgradeLevel = upgrade.UpgradeLevel - n;
            upgradeSpending += bought.Cost();
          }
        }
      } else if (isArt) {
        const std::string artId = entry.key.substr(std::strlen(kArtPrefix));
        const PixelArt::ArtSave art = platform::FromJson<PixelArt::ArtSave>(entry.text);
        if (art.ArtId != artId)
          problems.push_back(entry.key + ": names picture '" + art.ArtId + "'");
        // The game stores each painted cell once: a repeated id is not its record.
        const std::set<int> unique(art.CompletedTiles.begin(), art.CompletedTiles.end());
        if (unique.size() != art.CompletedTiles.size())
          problems.push_back(entry.key + ": lists a cell twice");
        auto known = pictureCells.find(artId);
        if (known != pictureCells.end() &&
            static_cast<long long>(art.CompletedTiles.size()) > known->second)
          problems.push_back(entry.key + ": more cells than the picture has");
        painted[artId] = art.CompletedTiles.size();
        paintedTotal += static_cast<long long>(art.CompletedTiles.size());
      } else if (entry.kind == 1 && !entry.text.empty() &&
                 (entry.text.front() == '{' || entry.text.front() == '[')) {
        // Every other record is JSON text, whole: parsing it is the check.
        const platform::Json whole = platform::Json::parse(entry.text);
        (void)whole;
      }
    } catch (const std::exception& error) {
      problems.push_back(entry.key + ": does not decode (" + error.what() + ")");
    }
  }

  platform::Json report;
  report["store"] = path;
  report["exists"] = exists;
  report["opened"] = opened;
  report["integrity"] = integrity;
  report["decoded"] = opened && problems.empty();
  report["problems"] = problems;
  report["money"] = money;
  report["upgrade_spending"] = upgradeSpending;
  report["completed"] = completed;
  report["painted"] = painted;
  report["painted_total"] = paintedTotal;
  report["cells"] = pictureCells;
  std::printf("%s\n", report.dump().c_str());
  return opened && problems.empty() ? 0 : 1;
}
