// Benchmarks never touch the player's data: the store lives in a folder of their own, made once
// per process and removed when the process ends.
#pragma once

#include "platform/storage/scratch_data_folder.h"
#include "platform/storage/storage.h"

// Made on first use, so it is destroyed before the store and the background writes its folder
// waits for (both are made inside its constructor, or touched there).
class BenchScratchFolder {
 public:
  BenchScratchFolder() : folder_((platform::files::WaitForBackgroundWrites(), "tessera-bench")) {
    if (folder_.path().empty()) return;
    platform::SetDataFolder(folder_.path());
    platform::Store();
  }

 private:
  platform::ScratchDataFolder folder_;
};

inline void UseScratchDataFolder() {
  static BenchScratchFolder folder;
  (void)folder;
}
