// ScratchDataFolder: a fresh folder under the system's temporary folder for runs that must not
// touch the player's data (tools without a data folder, benchmarks), removed when it goes.
#pragma once

#include <string>

namespace platform {

class ScratchDataFolder {
 public:
  /// Makes "<temp>/<prefix>-XXXXXX"; path() is empty when that fails.
  explicit ScratchDataFolder(const std::string& prefix);
  /// Waits for the background writes, closes the store (which may have its file there) and
  /// removes the folder with everything in it.
  ~ScratchDataFolder();
  ScratchDataFolder(const ScratchDataFolder&) = delete;
  ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform
