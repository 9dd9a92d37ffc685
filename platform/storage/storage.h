// platform/storage: the data and assets folders (and the data folder's lock, in
// data_folder_lock.h), files, the key-value store and the JSON codec for records, and downloads
// in the browser (download.h). Uses core.

// The persistent data folder, packaged assets, files (with the background write) and the
// key-value store that holds the player's progress.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Persistent data folder: absolute, no trailing '/', created when first resolved. The default
// is $TESSERA_DATA_DIR when set, else $XDG_DATA_HOME/tessera, else ~/.local/share/tessera.
std::string DataFolder();
// Tests and tools: makes path (absolute) the data folder, creates it and reopens Store() there.
void SetDataFolder(const std::string& path);
// Where DataFolder() starts, read from the environment on every call.
std::string DefaultDataFolder();

// Packaged assets, absolute and without trailing '/'. The default is $TESSERA_ASSETS_DIR when
// set, else the build's TESSERA_ASSETS_DIR definition, else "assets" under the working folder.
std::string AssetsFolder();
void SetAssetsFolder(const std::string& path);
std::string DefaultAssetsFolder();

namespace files {

bool Exists(const std::string& path);
// nullopt when the path is missing, is a folder or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path);
std::optional<std::string> ReadAllText(const std::string& path);
bool CreateFolder(const std::string& path);  // with parents; true if it exists after
// Writes into a temporary name beside path, flushes it to disk, then renames it over path, so
// a reader sees the old or the new content whole. The folder must exist. False (and an error
// line) on failure.
bool WriteAllText(const std::string& path, std::string_view text);
bool WriteAllBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Appends, creating the file when absent (not flushed to disk: for logs of events).
bool AppendText(const std::string& path, std::string_view text);

// Handle on a background write; copies share the same task. A default-constructed handle is a
// task that is already complete and did not succeed.
class WriteTask {
 public:
  struct State;
  WriteTask() = default;
  explicit WriteTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool IsCompleted() const;
  bool Succeeded() const;  // false while running
  void Wait() const;       // blocks until the write finished, either way

 private:
  std::shared_ptr<State> state_;
};

// Writes bytes into "<path>.tmp-<n>" on a worker thread, flushes it to disk, then renames it
// over path. A failure (missing folder, full disk) completes the task unsuccessfully and logs
// an error line; it never throws. Writes still running when the process exits are waited for.
WriteTask WriteAllBytesAsync(const std::string& path, std::vector<std::uint8_t> bytes);
// Blocks until every background write started so far has finished.
void WaitForBackgroundWrites();

}  // namespace files

// How a store keeps what is written to it.
enum class StoreMode {
  kWritable,  // on disk: a write that returns true is durable (in the browser: see below)
  kReadOnly,  // the file can only be read: its values are read, writes last for this run only
  kMemory,    // no file could be opened: an empty store whose writes last for this run only
};
// "writable", "read-only" or "memory".
const char* StoreModeName(StoreMode mode);

// Int and string values under string keys. Each key holds one kind: GetInt of a key that holds
// a string returns def, and GetString of a key that holds an int returns def. A write that
// returns true is durable on disk. A write the file does not take (a full disk, a store that
// cannot write) returns false and is kept: reads see it, and a writable store writes it again,
// first, with its next write. A failed write of a writable store logs an error line; a store
// that can only be read, or works in memory because its file cannot be opened, says so once,
// when it opens. Calls are serialised internally.
//
// In the browser the store is an IndexedDB database (its name "tessera:" + the path), read whole
// before main; a transaction cannot complete before the call that issues it returns. There a
// write returns true once it is handed to IndexedDB, with every write kept before it, in one
// transaction issued in call order, and is durable when that commits, shortly after:
// HasUnsavedWrites() stays true until then. A transaction that fails later is kept (reads see
// it), logged, and written again first with the next write, or when the page is hidden. With no
// IndexedDB, or a database that will not open, the store works in memory (kMemory).
class KeyValueStore {
 public:
  explicit KeyValueStore(const std::string& filePath);  // opens or creates, with its folder
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  bool HasKey(const std::string& key) const;
  int GetInt(const std::string& key, int def = 0) const;  // def when missing or not an int
  // def when missing or not a string.
  std::string GetString(const std::string& key, const std::string& def = "") const;
  bool SetInt(const std::string& key, int value);                    // true when durable
  bool SetString(const std::string& key, const std::string& value);  // true when durable
  /// Writes every entry as a string value in one transaction: all of them or none on the file,
  /// durable when it returns; a key named twice takes its last value. False when the file did not
  /// take them: then, as with SetString, they are kept for this run's reads and written again
  /// with the next write.
  bool SetStrings(const std::vector<std::pair<std::string, std::string>>& entries);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  StoreMode Mode() const;
  // Writes (deletions included) that are not on disk yet (in the browser: kept, or in a
  // transaction that has not committed).
  bool HasUnsavedWrites() const;

  struct Impl;  // defined by the backend (SQLite on desktop, IndexedDB in the browser)

 private:
  std::unique_ptr<Impl> impl_;
};

// The process-wide store, file "store.sqlite" in DataFolder(), opened on first use. The
// reference stays valid across SetDataFolder, which reopens the same object in the new folder.
KeyValueStore& Store();
// Closes the process-wide store's file (before its folder is removed, say); the next Store()
// opens it again, in DataFolder() and at the same address. References taken from Store()
// must not be used in between.
void CloseStore();

}  // namespace platform
