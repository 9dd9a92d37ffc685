// Benchmarks never touch the player's data: the store lives in a folder of their own, made once
// per process and removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/storage/storage.h"

// Made on first use, so it is destroyed before the store and the background writes it waits
// for (both are made inside its constructor, or touched there).
class BenchScratchFolder {
 public:
  BenchScratchFolder() {
    platform::files::WaitForBackgroundWrites();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessera-bench-XXXXXX").string();
    if (const char* folder = mkdtemp(pattern.data())) {
      path_ = folder;
      platform::SetDataFolder(path_);
      platform::Store();
    }
  }
  ~BenchScratchFolder() {
    if (path_.empty()) return;
    platform::files::WaitForBackgroundWrites();
    platform::CloseStore();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchScratchFolder(const BenchScratchFolder&) = delete;
  BenchScratchFolder& operator=(const BenchScratchFolder&) = delete;

 private:
  std::string path_;
};

inline void UseScratchDataFolder() {
  static BenchScratchFolder folder;
  (void)folder;
}
