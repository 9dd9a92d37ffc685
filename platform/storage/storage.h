// platform/storage: the data and assets folders, files, the key-value store and the JSON codec
// for records. Uses core.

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

}  // namespace files

// Int and string values under string keys. Each key holds one kind: GetInt of a key that holds
// a string returns def, and GetString of a key that holds an int returns def. A write is
// durable on disk when it returns. A store whose file cannot be opened logs an error line and
// works as an empty store in memory. Calls are serialised internally.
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
  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);
  /// Writes every entry as a string value in one transaction: all of them or none, durable when
  /// it returns. A key named twice takes its last value. False (and an error line) when the
  /// entries could not be written; the store then holds what it held before.
  bool SetStrings(const std::vector<std::pair<std::string, std::string>>& entries);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  struct Impl;  // defined by the backend (SQLite on desktop, the web build's own)

 private:
  std::unique_ptr<Impl> impl_;
};

// The process-wide store, file "store.sqlite" in DataFolder(), opened on first use. The
// reference stays valid across SetDataFolder, which reopens the same object in the new folder.
KeyValueStore& Store();

}  // namespace platform
