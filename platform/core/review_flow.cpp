// The stand-in review flow: tickets handed out and launched are logged and recorded.
#include "platform/core/review_flow.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace platform {

// A null world_ means the operation was over when it began. Otherwise one begun in frame 10 with a
// delay of 3 reads as done from frame 13 on.
bool ReviewOperation::IsDone() const {
  return !world_ || world_->time().frameCount >= doneAtFrame_;
}

// The outcome is already stored when the operation begins, so it is held back until IsDone. The
// empty string is static because a reference is returned.
const std::string& ReviewOperation::Error() const {
  static const std::string kRunning;
  return IsDone() ? error_ : kRunning;
}

std::optional<ReviewInfo> ReviewOperation::Result() const {
  return IsDone() ? result_ : std::nullopt;
}

// The closure shares ownership, so the operation outlives the caller's pointer. A null operation
// counts as done and does not block the routine.
WaitUntil WaitForReview(std::shared_ptr<const ReviewOperation> operation) {
  return WaitUntil(
      [operation = std::move(operation)] { return !operation || operation->IsDone(); });
}

ReviewClient::ReviewClient(const World& world) : world_(world) {
  ++ReviewFlow::Instance().clients_;
}

// The delay is read once here, so a later CompleteAfterFrames leaves operations already begun
// unchanged.
std::shared_ptr<ReviewOperation> ReviewClient::Begin() {
  auto operation = std::make_shared<ReviewOperation>();
  const int frames = ReviewFlow::Instance().frames_;
  if (frames > 0) {
    operation->world_ = &world_;
    operation->doneAtFrame_ = world_.time().frameCount + frames;
  }
  return operation;
}

std::shared_ptr<const ReviewOperation> ReviewClient::RequestReviewFlow() {
  ReviewFlow& flow = ReviewFlow::Instance();
  ++flow.requests_;
  auto operation = Begin();
  if (flow.failRequests_) {
    operation->error_ = "the store could not prepare a review flow";
    LogInfo("Review flow: request failed: " + operation->error_);
    return operation;
  }
  // A failed request returns before this, so it counts in requests_ but uses up no ticket number.
  const int ticket = flow.nextTicket_++;
  flow.issued_.push_back(ticket);
  operation->result_ = ReviewInfo{ticket};
  LogInfo("Review flow: requested, ticket " + std::to_string(ticket));
  return operation;
}

std::shared_ptr<const ReviewOperation> ReviewClient::LaunchReviewFlow(const ReviewInfo& info) {
  ReviewFlow& flow = ReviewFlow::Instance();
  auto operation = Begin();
  if (std::find(flow.issued_.begin(), flow.issued_.end(), info.id) == flow.issued_.end()) {
    operation->error_ = "no review flow was prepared for ticket " + std::to_string(info.id);
    LogError("Review flow: " + operation->error_);
    return operation;
  }
  // Recorded at the call, even if the operation completes frames later.
  flow.launches_.push_back(info.id);
  LogInfo("Review flow: launched ticket " + std::to_string(info.id) +
          " (the stand-in shows nothing)");
  return operation;
}

ReviewFlow& ReviewFlow::Instance() {
  static ReviewFlow flow;
  return flow;
}

// Settings go back to their defaults along with the record, and tickets start from 1 again.
void ReviewFlow::ResetForTesting() {
  *this = ReviewFlow();
}

}  // namespace platform
