// DataFolderLock: one process at a time per data folder, through an exclusive lock on a file in
// it, so that two games never overwrite each other's progress.
#pragma once

#include <string>

namespace platform {

// An exclusive advisory lock (flock) on "<folder>/tessera.lock", held while the object lives.
// The kernel drops it when the process ends, a crash included, so a stale lock file never keeps
// a later run out. Locks of one process on one folder exclude each other as well.
class DataFolderLock {
 public:
  static constexpr const char* kFileName = "tessera.lock";

  DataFolderLock() = default;
  ~DataFolderLock();
  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  /// Takes the lock of `folder` without waiting (releasing any lock held before). False with
  /// a message naming the folder when another holder has it. A folder whose lock file cannot
  /// be made or opened (a read-only or missing folder: nothing in it can be overwritten) is
  /// not locked; that is logged and the call succeeds with held() false.
  bool Acquire(const std::string& folder, std::string& error);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

/// The program's claim on DataFolder(): takes that folder's lock for the rest of the process.
/// Call it before the store is first used; false with the message of DataFolderLock::Acquire.
bool LockDataFolder(std::string& error);

}  // namespace platform
