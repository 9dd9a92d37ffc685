// The desktop KeyValueStore: one SQLite table in WAL mode, fully synced, one transaction per
// write. Every statement takes its keys and values as bound parameters. A file that can only be
// read is opened for reading; writes the file does not take are kept for reads and retried.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/core/log.h"
#include "platform/storage/kept_writes.h"
#include "platform/storage/storage.h"

namespace platform {
namespace {

enum Kind : int { kKindInt = 0, kKindString = 1 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT)";
constexpr const char* kSelect = "SELECT kind, int_value, text_value FROM entries WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO entries (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDelete = "DELETE FROM entries WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM entries";

// A "file:" URI for path, every byte outside the unreserved set percent-encoded, so that no
// character of the folder's name ('?', '#', '%') can change what is opened or how.
std::string SqliteFileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "?" + query;
}

}  // namespace

struct KeyValueStore::Impl {
  std::mutex mutex;
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
  StoreMode mode = StoreMode::kMemory;
  KeptWrites kept;  // what the file has not taken (it failed, or the store cannot write)

  ~Impl() { Close(); }

  void Close() {
    for (sqlite3_stmt** statement : {&select, &upsert, &erase, &eraseAll}) {
      sqlite3_finalize(*statement);
      *statement = nullptr;
    }
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
  }

  std::string LastError() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

  // Opens target (a file name or ":memory:") with the schema and the prepared statements.
  // On failure leaves everything closed and returns the reason.
  std::optional<std::string> TryOpen(const std::string& target) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(target.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      std::string reason = LastError();
      Close();
      return reason;
    }
    sqlite3_busy_timeout(db, 2000);
    // WAL may be refused (e.g. a file system without shared memory); the store still works in
    // the default journal mode then. synchronous=FULL makes each commit durable on return.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    bool ok = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
              Prepare(kSelect, &select) && Prepare(kUpsert, &upsert) && Prepare(kDelete, &erase) &&
              Prepare(kDeleteAll, &eraseAll);
    if (!ok) {
      std::string reason = LastError();
      Close();
      return reason;
    }
    return std::nullopt;
  }

  bool Prepare(const char* sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
           SQLITE_OK;
  }

  // Opens an existing file for reading only (the file or its folder cannot be written). A WAL
  // file in a folder that cannot be written reads only as immutable, which is safe there: no
  // other writer can be at work in such a folder.
  std::optional<std::string> TryOpenForReading(const std::string& filePath) {
    std::string reason;
    for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
      const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      if (sqlite3_open_v2(SqliteFileUri(filePath, query).c_str(), &db, flags, nullptr) ==
              SQLITE_OK &&
          Prepare(kSelect, &select)) {
        sqlite3_busy_timeout(db, 2000);
        return std::nullopt;
      }
      reason = LastError();
      Close();
    }
    return reason;
  }

  void Open(const std::string& filePath) {
    path = filePath;
    std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::optional<std::string> failure = TryOpen(filePath);
    if (!failure && sqlite3_db_readonly(db, "main") != 1) {
      mode = StoreMode::kWritable;
      return;
    }
    // SQLite opens a write-protected file for reading by itself; its statements stay in place.
    std::optional<std::string> readFailure =
        failure ? TryOpenForReading(filePath) : std::optional<std::string>();
    if (!readFailure) {
      mode = StoreMode::kReadOnly;
      LogError("Key-value store " + filePath + " can only be read" +
               (failure ? " (" + *failure + ")" : std::string()) +
               ": its values are read, nothing written now is saved");
      return;
    }
    mode = StoreMode::kMemory;
    LogError("Cannot open key-value store " + filePath + ": " + *failure +
             "; values are kept in memory only");
  }

  // Runs a bound statement that returns no rows, then resets it for the next call. False (and
  // an error line) when the file did not take it.
  bool RunWrite(sqlite3_stmt* statement, const char* what) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok) {
      LogError(std::string("Key-value store ") + what + " failed in " + path + ": " + LastError() +
               "; kept for this run and written again with the next write");
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
  }

  // One entry onto the file, in the transaction that is open or in one of its own.
  bool RunEntry(const std::string& key, const StoredValue& write) {
    if (!write.Exists()) {
      BindText(erase, 1, key);
      return RunWrite(erase, "delete");
    }
    BindText(upsert, 1, key);
    if (write.kind == StoredValue::Kind::kInt) {
      sqlite3_bind_int(upsert, 2, kKindInt);
      sqlite3_bind_int(upsert, 3, write.number);
      sqlite3_bind_null(upsert, 4);
    } else {
      sqlite3_bind_int(upsert, 2, kKindString);
      sqlite3_bind_null(upsert, 3);
      BindText(upsert, 4, write.text);
    }
    return RunWrite(upsert, "write");
  }

  bool Exec(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // Writes what the file did not take before, in one transaction. True when nothing is left.
  bool FlushPending() {
    if (kept.Empty()) return true;
    if (mode != StoreMode::kWritable || !Exec("BEGIN IMMEDIATE")) return false;
    bool ok = !kept.ErasesBackendFirst() || RunWrite(eraseAll, "delete-all");
    for (auto entry = kept.Entries().begin(); ok && entry != kept.Entries().end(); ++entry)
      ok = RunEntry(entry->first, entry->second);
    if (ok && !Exec("COMMIT")) {
      LogError("Key-value store write failed in " + path + ": " + LastError() +
               "; kept for this run and written again with the next write");
      ok = false;
    }
    if (!ok) {
      Exec("ROLLBACK");
      return false;
    }
    kept.Clear();
    return true;
  }

  // A write of one key: true when it is on the file; otherwise kept for reads and retried.
  bool Write(const std::string& key, StoredValue write) {
    if (mode == StoreMode::kWritable && FlushPending() && RunEntry(key, write)) return true;
    kept.Keep(key, std::move(write));
    return false;
  }

  // What a read of key sees: a write the file has not taken, else the file's entry.
  StoredValue Read(const std::string& key) {
    return kept.Read(key, [this](const std::string& k) { return ReadFile(k); });
  }

  // The file's entry for key (erased when there is none, or no file).
  StoredValue ReadFile(const std::string& key) {
    StoredValue value;
    if (select == nullptr) return value;
    BindText(select, 1, key);
    if (sqlite3_step(select) == SQLITE_ROW) {
      const int kind = sqlite3_column_int(select, 0);
      if (kind == kKindInt) {
        value = StoredValue::Int(sqlite3_column_int(select, 1));
      } else if (kind != kKindString) {
        value.kind = StoredValue::Kind::kOther;
      } else {
        // Length from the column, not a terminator: the text may hold zero bytes.
        const unsigned char* text = sqlite3_column_text(select, 2);
        const int size = sqlite3_column_bytes(select, 2);
        value = StoredValue::String(
            text != nullptr ? std::string(reinterpret_cast<const char*>(text), size) : "");
      }
    }
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    return value;
  }

  static void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
};

KeyValueStore::KeyValueStore(const std::string& filePath) : impl_(std::make_unique<Impl>()) {
  impl_->Open(filePath);
}

KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::HasKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Read(key).Exists();
}

int KeyValueStore::GetInt(const std::string& key, int def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Read(key).IntOr(def);
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Read(key).StringOr(def);
}

bool KeyValueStore::SetInt(const std::string& key, int value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Write(key, StoredValue::Int(value));
}

bool KeyValueStore::SetString(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Write(key, StoredValue::String(value));
}

bool KeyValueStore::SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Kept first, then written with whatever the file did not take before, in one transaction
  // that holds all of it or none: a refused batch stays kept as a whole, as a single write is.
  for (const auto& [key, value] : entries) impl_->kept.Keep(key, StoredValue::String(value));
  return impl_->FlushPending();
}

void KeyValueStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Write(key, StoredValue::Erased());
}

void KeyValueStore::DeleteAll() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& impl = *impl_;
  // What was kept goes with it; an erase-all the file still owes is written first.
  impl.kept.KeepDeleteAll(impl.kept.ErasesBackendFirst());
  if (impl.mode == StoreMode::kWritable && impl.FlushPending() &&
      impl.RunWrite(impl.eraseAll, "delete-all")) {
    return;
  }
  impl.kept.KeepDeleteAll(impl.select != nullptr);
}

StoreMode KeyValueStore::Mode() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->mode;
}

bool KeyValueStore::HasUnsavedWrites() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return !impl_->kept.Empty();
}

}  // namespace platform
