// Benchmarks never touch the player's data: the store lives in a folder of their own, made once
// per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/storage/storage.h"

inline void UseScratchDataFolder() {
  static const bool done = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessera-bench-XXXXXX").string();
    if (const char* folder = mkdtemp(pattern.data())) platform::SetDataFolder(folder);
    return true;
  }();
  (void)done;
}
