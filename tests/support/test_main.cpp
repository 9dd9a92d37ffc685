// Entry point shared by every test executable. Each test process gets a fresh data folder of
// its own, so no test reads or writes the player's real data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/storage/storage.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "tessera-test-XXXXXX").string();
  const char* folder = mkdtemp(pattern.data());
  if (!folder) {
    std::perror("mkdtemp");
    return 2;
  }
  platform::SetDataFolder(folder);
  const int result = RUN_ALL_TESTS();
  platform::files::WaitForBackgroundWrites();
  platform::CloseStore();  // before its folder goes
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
