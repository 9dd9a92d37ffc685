// Saves written off the frame thread: the caller copies what is to be stored into a snapshot the
// writer keeps (two of them, reused, so once their buffers have grown a save allocates nothing
// there), and a worker thread encodes and writes it. Without threads (the browser build) each
// snapshot is written at once, on the caller's thread.
//
// Handing a snapshot over does not wake the worker: waking a sleeping thread is a system call
// that can cost a frame thread tens of microseconds. The worker looks for one every
// kLookEvery instead, and at once when Flush, Prepare or the end of the writer waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/log.h"

namespace platform {

/// Writes snapshots of Snapshot in the order they are handed over, one `write` call each, on one
/// worker thread. A snapshot handed over while the worker has not taken the one before is filled
/// over it: each snapshot must hold everything the previous one did (a whole record), and the
/// last one wins. The destructor writes what is still pending before it returns.
template <class Snapshot>
class SnapshotWriter {
 public:
  /// `write` encodes and stores one snapshot (on the worker thread); true when it is durable. A
  /// failure is its own to report (log) and to keep for a later write: the writer only counts it.
  explicit SnapshotWriter(std::function<bool(Snapshot&)> write) : write_(std::move(write)) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
      LogInfo(std::string("Saves are written on the frame thread: ") + error.what());
    }
#endif
  }
  ~SnapshotWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();  // the worker writes what is pending first
  }
  SnapshotWriter(const SnapshotWriter&) = delete;
  SnapshotWriter& operator=(const SnapshotWriter&) = delete;

  /// The longest a snapshot handed over waits before the worker takes it.
  static constexpr std::chrono::milliseconds kLookEvery{200};

  /// Calls fill(snapshot) on the calling thread with the next snapshot, then hands it over: the
  /// worker writes it within kLookEvery.
  template <class Fill>
  void Submit(Fill&& fill) {
    std::unique_lock<std::mutex> lock(mutex_);
    fill(slots_[pending_]);
    hasPending_ = true;
    if (!worker_.joinable()) WritePending(lock);  // no worker: written now
  }

  /// Calls fill on both snapshots without handing either over: sizes their buffers ahead, so
  /// the saves that follow allocate nothing on the calling thread. Waits for what is pending to
  /// be written first.
  template <class Fill>
  void Prepare(Fill&& fill) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (hasPending_) wake_.notify_one();
    idle_.wait(lock, [this] { return !hasPending_ && !writing_; });
    fill(slots_[0]);
    fill(slots_[1]);
  }

  /// Blocks until every snapshot handed over has been written. False when a write failed since
  /// the last Flush.
  bool Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (hasPending_) wake_.notify_one();
    idle_.wait(lock, [this] { return !hasPending_ && !writing_; });
    const bool ok = !failedSinceFlush_;
    failedSinceFlush_ = false;
    return ok;
  }

  /// Writes that failed so far.
  int Failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, kLookEvery, [this] { return hasPending_ || stopping_; });
      if (hasPending_)
        WritePending(lock);
      else if (stopping_)
        return;  // with everything written
    }
  }

  // Takes the pending snapshot and writes it with the lock released: the caller fills the other
  // one meanwhile.
  void WritePending(std::unique_lock<std::mutex>& lock) {
    Snapshot& snapshot = slots_[pending_];
    pending_ = 1 - pending_;
    hasPending_ = false;
    writing_ = true;
    lock.unlock();
    bool ok = false;
    try {
      ok = write_(snapshot);
    } catch (const std::exception& error) {
      LogError(std::string("A save could not be written: ") + error.what());
    }
    lock.lock();
    writing_ = false;
    if (!ok) {
      ++failures_;
      failedSinceFlush_ = true;
    }
    idle_.notify_all();
  }

  std::function<bool(Snapshot&)> write_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a snapshot is pending, or the writer is stopping
  std::condition_variable idle_;  // a write has ended
  Snapshot slots_[2];
  int pending_ = 0;  // the slot that the next Submit fills
  bool hasPending_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  bool failedSinceFlush_ = false;
  int failures_ = 0;
  std::thread worker_;  // last: it starts once everything above is in place
};

}  // namespace platform
