// ScratchDataFolder: making and removing the folder.
#include "platform/storage/scratch_data_folder.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/storage/storage.h"

namespace platform {

ScratchDataFolder::ScratchDataFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (const char* made = mkdtemp(pattern.data())) path_ = made;
}

ScratchDataFolder::~ScratchDataFolder() {
  if (path_.empty()) return;
  // Nothing may still write into it: the background writes land, the store's file closes.
  files::WaitForBackgroundWrites();
  CloseStore();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace platform
