// The store's in-app review flow as the platform offers it: a client that requests a review
// flow (an asynchronous operation that yields a ticket or an error) and launches it with the
// ticket (an asynchronous operation whose result callers ignore). The desktop stand-in shows
// nothing: it logs and records what it is asked, and tests tell it to fail requests and when to
// complete (at once, or after a number of frames of the client's World).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/routine.h"

namespace platform {

class World;

/// What a successful request hands out; a launch needs one.
struct ReviewInfo {
  int id = 0;
};

/// One asynchronous operation of the review flow. Polled on the main thread: done from the frame
/// the stand-in completes it in (at once, or some frames after it began).
class ReviewOperation {
 public:
  bool IsDone() const;
  /// Empty while running and on success; the reason once it failed.
  const std::string& Error() const;
  /// The ticket of a successful request; none while running, after an error and for a launch.
  std::optional<ReviewInfo> Result() const;

 private:
  friend class ReviewClient;
  const World* world_ = nullptr;  // whose frames count towards completion
  int doneAtFrame_ = 0;
  std::string error_;
  std::optional<ReviewInfo> result_;
};

/// Awaitable in a routine: resumes once the operation is done. Keeps the operation alive.
WaitUntil WaitForReview(std::shared_ptr<const ReviewOperation> operation);

/// The review client: made for one World, whose frames time its operations. Operations must not
/// be polled after that World is gone.
class ReviewClient {
 public:
  explicit ReviewClient(const World& world);

  /// Asks the store for a review flow; the operation yields a ticket or an error.
  std::shared_ptr<const ReviewOperation> RequestReviewFlow();
  /// Shows the review flow of a ticket; the operation completes (with an error for a ticket the
  /// client never handed out).
  std::shared_ptr<const ReviewOperation> LaunchReviewFlow(const ReviewInfo& info);

 private:
  std::shared_ptr<ReviewOperation> Begin();
  const World& world_;
};

/// The stand-in's settings and record, process-wide.
class ReviewFlow {
 public:
  static ReviewFlow& Instance();

  /// Requests fail (with an error and no ticket) while set.
  void SimulateRequestFailures(bool fail) { failRequests_ = fail; }
  /// Operations complete this many frames after they began; 0 (the default) completes them
  /// within the call that begins them.
  void CompleteAfterFrames(int frames) { frames_ = frames < 0 ? 0 : frames; }

  // The record.
  int clientsMade() const { return clients_; }
  int requests() const { return requests_; }
  /// The tickets launched, in order.
  const std::vector<int>& launches() const { return launches_; }
  void ResetForTesting();

 private:
  friend class ReviewClient;
  bool failRequests_ = false;
  int frames_ = 0;
  int clients_ = 0;
  int requests_ = 0;
  int nextTicket_ = 1;
  std::vector<int> issued_;
  std::vector<int> launches_;
};

}  // namespace platform
