// The data folder's lock file: flock on a descriptor kept open, the holder's process id written
// into the file so that a refused second process can say who has the folder.
#include "platform/storage/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/storage/storage.h"

namespace platform {
namespace {

std::string LockErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The process id the holder wrote, or empty.
std::string HolderOf(int fd) {
  char buffer[32] = {};
  const ssize_t got = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
  std::string text = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.find_first_not_of("0123456789") == std::string::npos ? text : "";
}

void WriteHolder(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
}

}  // namespace

DataFolderLock::~DataFolderLock() {
  Release();
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void DataFolderLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool DataFolderLock::Acquire(const std::string& folder, std::string& error) {
  Release();
  const std::string path = folder + "/" + kFileName;
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A folder that can only be read may still hold the lock file of a run before.
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    LogInfo("The data folder " + folder + " is not locked: " + path + ": " + LockErrnoText(errno));
    return true;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int reason = errno;
    if (reason != EWOULDBLOCK) {
      LogInfo("The data folder " + folder + " is not locked: " + LockErrnoText(reason));
      ::close(fd);
      return true;
    }
    const std::string holder = HolderOf(fd);
    ::close(fd);
    error = "the data folder " + folder + " is in use by another Tessera process" +
            (holder.empty() ? std::string() : " (process " + holder + ")") +
            "; close that one first, or give this one a folder of its own";
    return false;
  }
  if (writable) WriteHolder(fd);
  fd_ = fd;
  return true;
}

bool LockDataFolder(std::string& error) {
  static std::mutex mutex;
  static DataFolderLock lock;
  std::lock_guard<std::mutex> guard(mutex);
  return lock.Acquire(DataFolder(), error);
}

}  // namespace platform
