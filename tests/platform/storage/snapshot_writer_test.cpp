// SnapshotWriter: snapshots written off the caller's thread in order, the last one winning,
// written unprompted, nothing pending lost when the writer ends, failures counted, buffers
// reused.
#include "platform/storage/snapshot_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Numbered {
  int number = 0;
  std::vector<int> cells;
};

// What the worker wrote, with a gate that holds the worker inside a write until it is opened.
class Written {
 public:
  bool Write(const Numbered& snapshot) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    numbers_.push_back(snapshot.number);
    return snapshot.number >= 0;  // a negative number plays a write the store refused
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Blocks until `count` writes have begun.
  void WaitForEntries(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }
  std::vector<int> Numbers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return numbers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int entered_ = 0;
  std::vector<int> numbers_;
};

using Writer = platform::SnapshotWriter<Numbered>;

Writer MakeWriter(Written& written) {
  return Writer([&written](Numbered& snapshot) { return written.Write(snapshot); });
}

void SubmitNumber(Writer& writer, int number) {
  writer.Submit([number](Numbered& snapshot) { snapshot.number = number; });
}

TEST(SnapshotWriter, WritesInOrderAndASnapshotNotTakenYetGivesWayToTheNext) {
  Written written;
  Writer writer = MakeWriter(written);
  written.Close();
  SubmitNumber(writer, 1);
  written.WaitForEntries(1);  // the worker holds 1 and waits at the gate
  SubmitNumber(writer, 2);
  SubmitNumber(writer, 3);  // 2 was never taken: 3 replaces it
  written.Open();
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(written.Numbers(), (std::vector<int>{1, 3}));

  SubmitNumber(writer, 4);
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(written.Numbers(), (std::vector<int>{1, 3, 4}));
}

// Handing over does not wake the worker (no system call on the frame thread); the worker still
// finds the snapshot by itself, with no Flush to prompt it.
TEST(SnapshotWriter, ASnapshotHandedOverIsWrittenWithoutAFlush) {
  Written written;
  Writer writer = MakeWriter(written);
  SubmitNumber(writer, 7);
  const auto deadline = std::chrono::steady_clock::now() + 20 * Writer::kLookEvery;
  while (written.Numbers().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(written.Numbers(), (std::vector<int>{7}));
}

TEST(SnapshotWriter, EndingTheWriterWritesWhatIsPendingFirst) {
  Written written;
  {
    Writer writer = MakeWriter(written);
    written.Close();
    SubmitNumber(writer, 1);
    written.WaitForEntries(1);
    SubmitNumber(writer, 2);  // pending behind the write in progress
    written.Open();
  }  // as on quit: no Flush
  EXPECT_EQ(written.Numbers(), (std::vector<int>{1, 2}));
}

TEST(SnapshotWriter, AFailedWriteIsCountedAndFlushSaysSoOnce) {
  Written written;
  Writer writer = MakeWriter(written);
  SubmitNumber(writer, -1);
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.Failures(), 1);
  EXPECT_TRUE(writer.Flush()) << "nothing failed since";
  SubmitNumber(writer, 5);
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(writer.Failures(), 1);
  EXPECT_EQ(written.Numbers(), (std::vector<int>{-1, 5}));
}

TEST(SnapshotWriter, PreparedSnapshotsKeepTheirBuffersAcrossSaves) {
  Written written;
  Writer writer = MakeWriter(written);
  std::vector<const int*> buffers;
  writer.Prepare([&](Numbered& snapshot) {
    snapshot.cells.reserve(1000);
    buffers.push_back(snapshot.cells.data());
  });
  ASSERT_EQ(buffers.size(), 2u) << "both snapshots";
  for (int save = 0; save < 6; ++save) {
    writer.Submit([&](Numbered& snapshot) {
      snapshot.number = save;
      snapshot.cells.assign(static_cast<size_t>(100 * (save + 1)), save);
      EXPECT_TRUE(snapshot.cells.data() == buffers[0] || snapshot.cells.data() == buffers[1])
          << "save " << save << " filled a buffer of its own";
    });
    writer.Flush();
  }
  EXPECT_EQ(written.Numbers().size(), 6u);
}

}  // namespace
