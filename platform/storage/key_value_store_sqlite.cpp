// The desktop KeyValueStore: one SQLite table in WAL mode, fully synced, one transaction per
// write. Every statement takes its keys and values as bound parameters.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "platform/core/log.h"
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

}  // namespace

struct KeyValueStore::Impl {
  std::mutex mutex;
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;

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

  void Open(const std::string& filePath) {
    path = filePath;
    std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::optional<std::string> failure = TryOpen(filePath);
    if (!failure) return;
    LogError("Cannot open key-value store " + filePath + ": " + *failure +
             "; values are kept in memory only");
    if (std::optional<std::string> memoryFailure = TryOpen(":memory:")) {
      LogError("Cannot open an in-memory key-value store: " + *memoryFailure);
    }
  }

  // Runs a bound statement that returns no rows, then resets it for the next call.
  void RunWrite(sqlite3_stmt* statement, const char* what) {
    if (sqlite3_step(statement) != SQLITE_DONE) {
      LogError(std::string("Key-value store ") + what + " failed in " + path + ": " + LastError());
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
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
  if (impl_->select == nullptr) return false;
  Impl::BindText(impl_->select, 1, key);
  bool found = sqlite3_step(impl_->select) == SQLITE_ROW;
  sqlite3_reset(impl_->select);
  sqlite3_clear_bindings(impl_->select);
  return found;
}

int KeyValueStore::GetInt(const std::string& key, int def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->select == nullptr) return def;
  Impl::BindText(impl_->select, 1, key);
  int value = def;
  if (sqlite3_step(impl_->select) == SQLITE_ROW &&
      sqlite3_column_int(impl_->select, 0) == kKindInt) {
    value = sqlite3_column_int(impl_->select, 1);
  }
  sqlite3_reset(impl_->select);
  sqlite3_clear_bindings(impl_->select);
  return value;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->select == nullptr) return def;
  Impl::BindText(impl_->select, 1, key);
  std::string value = def;
  if (sqlite3_step(impl_->select) == SQLITE_ROW &&
      sqlite3_column_int(impl_->select, 0) == kKindString) {
    // Length from the column, not a terminator: the text may hold zero bytes.
    const unsigned char* text = sqlite3_column_text(impl_->select, 2);
    int size = sqlite3_column_bytes(impl_->select, 2);
    value = text != nullptr ? std::string(reinterpret_cast<const char*>(text), size) : "";
  }
  sqlite3_reset(impl_->select);
  sqlite3_clear_bindings(impl_->select);
  return value;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->upsert == nullptr) return;
  Impl::BindText(impl_->upsert, 1, key);
  sqlite3_bind_int(impl_->upsert, 2, kKindInt);
  sqlite3_bind_int(impl_->upsert, 3, value);
  sqlite3_bind_null(impl_->upsert, 4);
  impl_->RunWrite(impl_->upsert, "write");
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->upsert == nullptr) return;
  Impl::BindText(impl_->upsert, 1, key);
  sqlite3_bind_int(impl_->upsert, 2, kKindString);
  sqlite3_bind_null(impl_->upsert, 3);
  Impl::BindText(impl_->upsert, 4, value);
  impl_->RunWrite(impl_->upsert, "write");
}

bool KeyValueStore::SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->upsert == nullptr) {
    LogError("Key-value store batch write failed in " + impl_->path + ": the store is not open");
    return false;
  }
  // IMMEDIATE takes the write lock at once, so no other writer can slip in between the entries.
  if (sqlite3_exec(impl_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    LogError("Key-value store batch write could not begin in " + impl_->path + ": " +
             impl_->LastError());
    return false;
  }
  bool ok = true;
  for (const auto& [key, value] : entries) {
    Impl::BindText(impl_->upsert, 1, key);
    sqlite3_bind_int(impl_->upsert, 2, kKindString);
    sqlite3_bind_null(impl_->upsert, 3);
    Impl::BindText(impl_->upsert, 4, value);
    ok = sqlite3_step(impl_->upsert) == SQLITE_DONE;
    if (!ok)
      LogError("Key-value store batch write of " + key + " failed in " + impl_->path + ": " +
               impl_->LastError());
    sqlite3_reset(impl_->upsert);
    sqlite3_clear_bindings(impl_->upsert);
    if (!ok) break;
  }
  if (ok && sqlite3_exec(impl_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    LogError("Key-value store batch write could not commit in " + impl_->path + ": " +
             impl_->LastError());
    ok = false;
  }
  // A failed COMMIT may leave the transaction open (SQLITE_BUSY): roll it back, so nothing of
  // it is written and the next write starts clean. Without an open transaction this is a no-op.
  if (!ok && !sqlite3_get_autocommit(impl_->db))
    sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

void KeyValueStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->erase == nullptr) return;
  Impl::BindText(impl_->erase, 1, key);
  impl_->RunWrite(impl_->erase, "delete");
}

void KeyValueStore::DeleteAll() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->eraseAll == nullptr) return;
  impl_->RunWrite(impl_->eraseAll, "delete-all");
}

}  // namespace platform
