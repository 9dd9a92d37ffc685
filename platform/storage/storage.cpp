// The data and assets folders, file access with replace-by-rename writes (also on a worker
// thread), and the process-wide key-value store. The store's backend is in key_value_store_*.cpp.
#include "platform/storage/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Absolute, lexically normal, no trailing '/' (except the root itself).
std::string NormalizeFolder(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  // Without a working folder to build on, the path is normalised as given, so a relative one stays
  // relative.
  if (ec) absolute = fs::path(path);
  // Purely textual: "/a/b/../c/" becomes "/a/c/", the loop below makes it "/a/c", and symbolic
  // links are not followed.
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// A variable set to the empty string counts as unset. The pointer belongs to the environment, so
// callers copy it at once.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// An empty optional means not resolved yet; the mutex guards both.
struct Folders {
  std::mutex mutex;
  std::optional<std::string> data;
  std::optional<std::string> assets;
};

Folders& FolderState() {
  static Folders folders;
  return folders;
}

// The mutex covers opening, replacing and closing the store, not the calls made through a
// reference: those take the store's own lock.
struct StoreHolder {
  std::mutex mutex;
  // optional, not unique_ptr: reopening constructs in the same place, so references that
  // callers hold from Store() stay valid.
  std::optional<KeyValueStore> store;
};

StoreHolder& StoreState() {
  static StoreHolder holder;
  return holder;
}

std::string StorePath(const std::string& folder) {
  return folder + "/store.sqlite";
}

// Background writes still running; waited for when the process exits so that a write the game
// started right before quitting still lands.
struct InFlightWrites {
  std::mutex mutex;
  std::condition_variable idle;
  // Raised before a write's thread starts and lowered after its task has finished, so zero means
  // no write is under way.
  int count = 0;
  ~InFlightWrites() { WaitUntilIdle(); }
  void WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return count == 0; });
  }
};

InFlightWrites& InFlight() {
  static InFlightWrites writes;
  return writes;
}

// Keeps names apart within this process only. It starts at 0 in each run, so a name can already
// exist on disk; O_EXCL catches that.
std::atomic<std::uint64_t> tempCounter{0};

// write() may take less than it is given: of 10000 bytes it may accept 4096, and the next turn
// offers the other 5904. On false, errno still holds the cause for the caller to report.
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // Interrupted before anything was written: the same range is offered again.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Best effort: makes the rename itself survive a power cut.
void SyncFolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  // A bare file name such as "save.dat" has no parent part; its folder is the working folder.
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes into "<path>.tmp-<n>" (created exclusively, so concurrent writers never share one),
// flushes it to disk and renames it over path. Logs and returns false on any failure.
bool WriteReplacing(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp = path + ".tmp-" + std::to_string(tempCounter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a name already taken is worth another number. Any other error would recur, so it ends
    // the loop with errno intact for the log line.
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    LogError("Cannot write " + path + ": " + ErrnoText(errno));
    return false;
  }
  // The data must be on disk before the rename; otherwise a power cut could leave path naming a
  // file whose content never arrived.
  bool ok = WriteFully(fd, data, size) && ::fsync(fd) == 0;
  // Saved now because close() and unlink() may overwrite errno. It means something only when ok is
  // false.
  int error = errno;
  // close() can report a write error that was delayed until then. An earlier failure keeps its own
  // error code.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  // Whichever step failed, path still has its old content; just the temporary file has to go.
  if (!ok) {
    ::unlink(temp.c_str());
    LogError("Cannot write " + path + ": " + ErrnoText(error));
    return false;
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace

const char* StoreModeName(StoreMode mode) {
  switch (mode) {
    case StoreMode::kWritable:
      return "writable";
    case StoreMode::kReadOnly:
      return "read-only";
    case StoreMode::kMemory:
      return "memory";
  }
  // Reached only by a value outside the enumerators.
  return "memory";
}

std::string DefaultDataFolder() {
  if (const char* dir = NonEmptyEnv("TESSERA_DATA_DIR")) return NormalizeFolder(dir);
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return NormalizeFolder(std::string(xdg) + "/tessera");
  }
  if (const char* home = NonEmptyEnv("HOME")) {
    return NormalizeFolder(std::string(home) + "/.local/share/tessera");
  }
  return NormalizeFolder("tessera-data");
}

std::string DataFolder() {
  Folders& folders = FolderState();
  std::lock_guard<std::mutex> lock(folders.mutex);
  // Resolved once: later changes to the environment have no effect, and only SetDataFolder
  // replaces the value.
  if (!folders.data) {
    folders.data = DefaultDataFolder();
    files::CreateFolder(*folders.data);
  }
  return *folders.data;
}

void SetDataFolder(const std::string& path) {
  std::string folder = NormalizeFolder(path);
  // A failure here is only logged; the switch to the new folder goes ahead.
  if (!files::CreateFolder(folder)) LogError("Cannot create data folder " + folder);
  {
    // This scope ends before the store's lock is taken, so the two mutexes are never held together
    // and cannot deadlock.
    Folders& folders = FolderState();
    std::lock_guard<std::mutex> lock(folders.mutex);
    folders.data = folder;
  }
  StoreHolder& holder = StoreState();
  std::lock_guard<std::mutex> lock(holder.mutex);
  // A store that is not open stays closed; the next Store() opens it.
  if (holder.store) {
    holder.store.reset();  // close the old file before the new one opens
    holder.store.emplace(StorePath(folder));
  }
}

std::string DefaultAssetsFolder() {
  if (const char* dir = NonEmptyEnv("TESSERA_ASSETS_DIR")) return NormalizeFolder(dir);
#ifdef TESSERA_ASSETS_DIR
  // The macro is a path fixed at build time, unlike the environment variable of the same name,
  // which is looked up at run time and goes first.
  return NormalizeFolder(TESSERA_ASSETS_DIR);
#else
  return NormalizeFolder("assets");
#endif
}

std::string AssetsFolder() {
  Folders& folders = FolderState();
  std::lock_guard<std::mutex> lock(folders.mutex);
  // Unlike the data folder, this one is not created.
  if (!folders.assets) folders.assets = DefaultAssetsFolder();
  return *folders.assets;
}

void SetAssetsFolder(const std::string& path) {
  Folders& folders = FolderState();
  std::lock_guard<std::mutex> lock(folders.mutex);
  folders.assets = NormalizeFolder(path);
}

KeyValueStore& Store() {
  // The folder is resolved before taking the holder's lock; SetDataFolder takes them in turn.
  std::string folder = DataFolder();
  StoreHolder& holder = StoreState();
  std::lock_guard<std::mutex> lock(holder.mutex);
  // Opened under the lock, so two threads making the first call cannot both construct it.
  if (!holder.store) holder.store.emplace(StorePath(folder));
  return *holder.store;
}

void CloseStore() {
  StoreHolder& holder = StoreState();
  std::lock_guard<std::mutex> lock(holder.mutex);
  holder.store.reset();
}

namespace files {

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path) {
  std::error_code ec;
  // Also turns away pipes and devices, which have no fixed size and could block the read.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // In one read of the size the folder gives, then whatever a growing file has beyond it.
  const std::uintmax_t size = fs::file_size(path, ec);
  std::vector<std::uint8_t> bytes(ec ? 0 : static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank from 100 to 60 bytes after its size was taken leaves 60 here; one that grew
  // to 130 gives 100, and the insert below adds 30.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Tested before clear(), which would wipe the bad bit along with the harmless end-of-file flags
  // of a short read.
  if (in.bad()) return std::nullopt;
  in.clear();
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadAllText(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // Asked separately because create_directories also returns false for a folder that was already
  // there.
  return fs::is_directory(path, ec);
}

bool WriteAllText(const std::string& path, std::string_view text) {
  return WriteReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool WriteAllBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteReplacing(path, bytes.data(), bytes.size());
}

bool AppendText(const std::string& path, std::string_view text) {
  // O_APPEND puts each write at the current end of the file. Unlike a replacing write, a failure
  // midway can leave part of the text behind.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogError("Cannot append to " + path + ": " + ErrnoText(errno));
    return false;
  }
  bool ok = WriteFully(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) LogError("Cannot append to " + path + ": " + ErrnoText(error));
  return ok;
}

// Shared by the worker and every copy of the handle, so it lives on even if the caller drops the
// handle early.
struct WriteTask::State {
  std::mutex mutex;
  std::condition_variable done;
  bool completed = false;
  bool succeeded = false;

  // Both flags change under one lock, so whoever sees completed also sees the final result.
  void Finish(bool ok) {
    std::lock_guard<std::mutex> lock(mutex);
    completed = true;
    succeeded = ok;
    done.notify_all();
  }
};

bool WriteTask::IsCompleted() const {
  if (!state_) return true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->completed;
}

bool WriteTask::Succeeded() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->succeeded;
}

void WriteTask::Wait() const {
  if (!state_) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->done.wait(lock, [this] { return state_->completed; });
}

WriteTask WriteAllBytesAsync(const std::string& path, std::vector<std::uint8_t> bytes) {
  auto state = std::make_shared<WriteTask::State>();
  // Held by pointer so that copying the lambda into the thread does not copy the bytes.
  auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  InFlightWrites& inFlight = InFlight();
  {
    std::lock_guard<std::mutex> lock(inFlight.mutex);
    // Counted before the thread exists; otherwise a wait begun right after this call could see
    // zero and miss the write.
    ++inFlight.count;
  }
  auto work = [state, path, data, &inFlight]() {
    // The task finishes before the count drops, so once WaitForBackgroundWrites returns, the
    // handles of those writes report completion.
    state->Finish(WriteReplacing(path, data->data(), data->size()));
    std::lock_guard<std::mutex> lock(inFlight.mutex);
    --inFlight.count;
    // Notified with the lock held: the waiter may be the destructor at exit, which must not
    // destroy the condition variable while it is still in use here.
    inFlight.idle.notify_all();
  };
  try {
    // The thread gets a copy of work, so if it cannot start, the original is still there to run
    // below, and the count already raised is lowered by it.
    std::thread(work).detach();
  } catch (const std::system_error& error) {
    // No threads to be had (a web build without them): the write happens now instead.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) LogInfo(std::string("Background writes run inline: ") + error.what());
    work();
  }
  return WriteTask(state);
}

void WaitForBackgroundWrites() {
  // Writes started during the wait extend it, as the count must reach zero.
  InFlight().WaitUntilIdle();
}

}  // namespace files
}  // namespace platform
