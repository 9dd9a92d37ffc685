// The installed ad client, the inert client that stands in when none is, and the notifications.
#include "publisher/kestav_advertisement_manager.h"

#include <algorithm>

namespace {

// Used until a client is installed: it starts nothing and never has an ad.
class InertAdClient final : public KestavAdvertisementManager {
 public:
  void init(const std::string&) override {}
  bool isRewardedVideoAvailable() override { return false; }
  void showRewardedVideo() override { ReportRewardedResult(KestavRewardedAdResult::Failed); }
  bool isInterstitialReady() override { return false; }
  void showInterstitial() override {}
  void loadBanner() override {}
  void showBanner() override {}
};

std::unique_ptr<KestavAdvertisementManager>& InstalledClient() {
  static std::unique_ptr<KestavAdvertisementManager> client;
  return client;
}

}  // namespace

// ---- Notifications ---------------------------------------------------------------------------

KestavAdNotification::KestavAdNotification() : slots_(std::make_shared<Slots>()) {}

KestavAdNotification::Subscription KestavAdNotification::Subscribe(Handler handler) {
  const int id = ++nextId_;
  slots_->emplace_back(id, std::move(handler));
  return Subscription(slots_, id);
}

void KestavAdNotification::Raise() const {
  std::vector<int> ids;
  ids.reserve(slots_->size());
  for (const auto& slot : *slots_) ids.push_back(slot.first);
  // Keeps the list alive even if a handler destroys the client that owns this notification.
  const std::shared_ptr<Slots> slots = slots_;
  for (int id : ids) {
    auto found = std::find_if(slots->begin(), slots->end(),
                              [id](const auto& slot) { return slot.first == id; });
    if (found == slots->end()) continue;  // unsubscribed by an earlier handler
    Handler handler = found->second;      // a handler may unsubscribe itself while it runs
    if (handler) handler();
  }
}

KestavAdNotification::Subscription::Subscription(Subscription&& other) noexcept
    : slots_(std::move(other.slots_)), id_(other.id_) {
  other.id_ = 0;
}

KestavAdNotification::Subscription& KestavAdNotification::Subscription::operator=(
    Subscription&& other) noexcept {
  if (this != &other) {
    Reset();
    slots_ = std::move(other.slots_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void KestavAdNotification::Subscription::Reset() {
  if (auto slots = slots_.lock()) {
    const int id = id_;
    slots->erase(std::remove_if(slots->begin(), slots->end(),
                                [id](const auto& slot) { return slot.first == id; }),
                 slots->end());
  }
  slots_.reset();
  id_ = 0;
}

// ---- The installed client --------------------------------------------------------------------

KestavAdvertisementManager& KestavAdvertisementManager::Instance() {
  static InertAdClient inert;
  auto& client = InstalledClient();
  return client ? *client : inert;
}

void KestavAdvertisementManager::Install(std::unique_ptr<KestavAdvertisementManager> client) {
  InstalledClient() = std::move(client);
}

bool KestavAdvertisementManager::IsInstalled() {
  return InstalledClient() != nullptr;
}

void KestavAdvertisementManager::ReportRewardedResult(KestavRewardedAdResult result) {
  // A copy: the callback may replace itself (a new service binding to the client).
  if (auto callback = rewardedAdResultCallback) callback(result);
}
