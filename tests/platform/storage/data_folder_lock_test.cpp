// The data folder's lock: one holder at a time, within a process and across processes, given
// up when the holder ends (a crash included), and no lock needed where nothing can be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/storage/data_folder_lock.h"
#include "support/unwritable_path.h"

namespace {

namespace fs = std::filesystem;
using platform::DataFolderLock;

class DataFolderLockTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessera-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs Acquire on the folder in a child process: 0 when it got the lock, 1 when refused.
  int AcquireInAnotherProcess() const {
    const pid_t child = fork();
    if (child == 0) {
      DataFolderLock lock;
      std::string error;
      _exit(lock.Acquire(dir_, error) ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_;
};

TEST_F(DataFolderLockTest, OneHolderAtATimeAndTheRefusalSaysWhy) {
  DataFolderLock first;
  std::string error;
  ASSERT_TRUE(first.Acquire(dir_, error)) << error;
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(fs::exists(dir_ + "/tessera.lock"));

  DataFolderLock second;
  EXPECT_FALSE(second.Acquire(dir_, error));
  EXPECT_FALSE(second.held());
  EXPECT_NE(error.find(dir_), std::string::npos) << error;
  EXPECT_NE(error.find("in use by another Tessera process (process " + std::to_string(getpid())),
            std::string::npos)
      << error;
  EXPECT_EQ(AcquireInAnotherProcess(), 1);

  first.Release();
  EXPECT_EQ(AcquireInAnotherProcess(), 0);
  EXPECT_TRUE(second.Acquire(dir_, error)) << error;

  DataFolderLock moved = std::move(second);  // the lock travels with the object
  EXPECT_TRUE(moved.held());
  EXPECT_EQ(AcquireInAnotherProcess(), 1);
}

TEST_F(DataFolderLockTest, AHolderThatDiesGivesTheFolderBack) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    DataFolderLock lock;
    std::string error;
    const char got = lock.Acquire(dir_, error) ? 'y' : 'n';
    (void)!write(ready[1], &got, 1);
    pause();  // killed here, never releasing by itself
    _exit(0);
  }
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  ASSERT_EQ(got, 'y');
  DataFolderLock mine;
  std::string error;
  EXPECT_FALSE(mine.Acquire(dir_, error));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(mine.Acquire(dir_, error)) << error;
  EXPECT_TRUE(mine.held());
}

TEST_F(DataFolderLockTest, AFolderThatCannotBeWrittenNeedsNoLock) {
  UnwritablePath readOnly(dir_);
  if (!readOnly.Works()) GTEST_SKIP() << "cannot make a folder unwritable here";
  DataFolderLock lock;
  std::string error;
  EXPECT_TRUE(lock.Acquire(dir_, error)) << error;
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(fs::exists(dir_ + "/tessera.lock"));
}

}  // namespace
