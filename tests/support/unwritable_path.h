// Makes a file or folder impossible to write for the test's lifetime, also for root: without root
// its write permissions are taken away, as root it is marked immutable. Works() is false where
// neither can be done (then the test skips).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class UnwritablePath {
 public:
  explicit UnwritablePath(std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) return;
    if (::geteuid() != 0) {
      mode_ = info.st_mode & 07777;
      works_ = ::chmod(path_.c_str(), mode_ & ~0222) == 0;
      return;
    }
    immutable_ = SetImmutable(true);
    works_ = immutable_;
  }
  ~UnwritablePath() {
    if (immutable_) SetImmutable(false);
    if (works_ && !immutable_) ::chmod(path_.c_str(), mode_);
  }
  UnwritablePath(const UnwritablePath&) = delete;
  UnwritablePath& operator=(const UnwritablePath&) = delete;

  bool Works() const { return works_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  std::string path_;
  mode_t mode_ = 0;
  bool works_ = false;
  bool immutable_ = false;
};
