// The simulated ad client: countdowns in real time, its ticker component with the ad card, and
// what it reports.
#include "publisher/simulated_ad_client.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "publisher/remote_config.h"

/// Advances its client by the frame's real seconds and shows the ad card while an ad is on
/// screen; lives in the persistent scene.
class SimulatedAdTicker final : public platform::Component {
 public:
  void Update() override {
    // The client moves on before the card is refreshed, so an ad that ends in this frame also
    // leaves the screen in this frame.
    if (client) client->Advance(world().time().unscaledDeltaTime);
    ShowCard();
  }
  void OnDestroy() override {
    // The client is told only if it still points at this ticker. AttachTo clears `client` on the
    // ticker it replaces, so the end of an old ticker cannot reset the reference to the new one.
    if (client && client->ticker_ == this) client->ticker_.Reset();
  }

  void ShowCard() {
    // A ticker without a client counts as showing nothing, so its card gets hidden.
    const bool showing = client && client->IsShowing();
    if (card && card->activeSelf() != showing) card->SetActive(showing);
    if (!showing) return;
    if (countdown) {
      std::string text = SimulatedAdClient::CountdownText(client->SecondsLeft());
      // The text changes about once a second while this runs every frame, so the label is written
      // only when the string differs.
      if (countdown->text != text) countdown->text = std::move(text);
    }
    if (kind) {
      const char* text = client->Showing() == SimulatedAdClient::AdKind::Rewarded
                             ? "Watch to the end for your reward"
                             : "Sponsored";
      if (kind->text != text) kind->text = text;
    }
  }

  SimulatedAdClient* client = nullptr;
  platform::Ref<platform::GameObject> card;
  platform::Ref<platform::UIText> countdown;
  platform::Ref<platform::UIText> kind;
};

namespace {

using platform::GameObject;

constexpr platform::Color kAdInk{0.16f, 0.17f, 0.22f, 1.0f};
constexpr platform::Color kAdWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr platform::Color kAdShade{0.0f, 0.0f, 0.0f, 0.25f};

// One point serves as both anchors and as the pivot, so the size is fixed and `position` is the
// offset from that point of the parent to the same point of the rectangle. With anchor {1, 1} and
// position {-24, -24}, the top right corner sits 24 units in from the parent's top and right
// edges.
GameObject& CardRect(platform::World& world, GameObject& parent, const char* name, glm::vec2 anchor,
                     glm::vec2 position, glm::vec2 size) {
  GameObject& object = world.CreateObject(name, &parent.transform());
  auto& rect = object.AddComponent<platform::RectTransform>();
  rect.SetAnchorMin(anchor);
  rect.SetAnchorMax(anchor);
  rect.SetPivot(anchor);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return object;
}

platform::UIImage& CardImage(GameObject& object, const char* sprite, platform::Color color,
                             bool shadow = false) {
  auto& image = object.AddComponent<platform::UIImage>();
  image.sprite = sprite;
  image.color = color;
  if (shadow) {
    auto& drop = object.AddComponent<platform::UIShadow>();
    drop.color = kAdShade;
    drop.distance = {0.0f, -6.0f};
  }
  return image;
}

platform::UIText& CardText(GameObject& object, const char* text, float size,
                           platform::Color color) {
  auto& label = object.AddComponent<platform::UIText>();
  label.text = text;
  label.fontSize = size;
  label.color = color;
  return label;
}

// A made-up advert for a made-up game: bright bubbles, a headline, a play button, with the
// "Ad" label, the countdown and the close button in the top corners. Interface units of the
// 720 x 1280 portrait reference.
void BuildAdCard(platform::World& world, SimulatedAdTicker& ticker) {
  // The buttons reach the client through the ticker: a replaced client unhooks it.
  platform::Ref<SimulatedAdTicker> owner(ticker);
  GameObject& card = world.CreateObject("AdCard", &ticker.transform(), false);
  // Above every other interface: while an ad shows it is the only thing the player can touch.
  card.AddComponent<platform::Canvas>().sortingOrder = 1000;
  card.AddComponent<platform::CanvasScaler>().Apply({720.0f, 1280.0f});
  GameObject& sky = world.CreateObject("Background", &card.transform());
  auto& skyRect = sky.AddComponent<platform::RectTransform>();
  // Anchors in opposite corners with a zero size delta stretch the background over the whole
  // canvas, whatever the screen's shape.
  skyRect.SetAnchorMin({0.0f, 0.0f});
  skyRect.SetAnchorMax({1.0f, 1.0f});
  skyRect.SetSizeDelta({0.0f, 0.0f});
  CardImage(sky, "", {0.36f, 0.24f, 0.86f, 1.0f});

  // The anchor is the pivot too, so an outward offset pushes a bubble past the edge: the first
  // one, 360 wide at x = -80 from the left side, shows 280 units of its width.
  struct Bubble {
    glm::vec2 anchor, position;
    float size;
    platform::Color color;
  };
  const Bubble bubbles[] = {
      {{0.0f, 1.0f}, {-80.0f, -180.0f}, 360.0f, {1.0f, 0.42f, 0.62f, 1.0f}},
      {{1.0f, 0.5f}, {120.0f, 160.0f}, 420.0f, {0.22f, 0.78f, 0.95f, 1.0f}},
      {{0.0f, 0.0f}, {-60.0f, -40.0f}, 380.0f, {1.0f, 0.78f, 0.2f, 1.0f}},
      {{0.5f, 0.5f}, {0.0f, 120.0f}, 300.0f, {1.0f, 1.0f, 1.0f, 0.18f}},
  };
  for (const Bubble& bubble : bubbles)
    CardImage(
        CardRect(world, card, "Bubble", bubble.anchor, bubble.position, glm::vec2(bubble.size)),
        "Circle", bubble.color);
  CardImage(CardRect(world, card, "Star", {0.5f, 0.5f}, {0.0f, 120.0f}, glm::vec2(220.0f)), "Star",
            {1.0f, 0.86f, 0.3f, 1.0f}, true);

  // The box is 1.4 times the font size high, so size 68 gets about 95 units. The label is returned
  // so that the caller can keep it for later changes.
  auto headline = [&](const char* name, const char* text, float y,
                      float size) -> platform::UIText& {
    GameObject& object =
        CardRect(world, card, name, {0.5f, 0.5f}, {0.0f, y}, {660.0f, size * 1.4f});
    auto& label = CardText(object, text, size, kAdWhite);
    auto& drop = object.AddComponent<platform::UIShadow>();
    drop.color = {0.0f, 0.0f, 0.0f, 0.3f};
    drop.distance = {0.0f, -5.0f};
    return label;
  };
  headline("Title", "Bubble Blast Saga", -80.0f, 68.0f);
  // This text is only a starting value: ShowCard rewrites it to suit the kind of ad on screen.
  ticker.kind = headline("Line", "Sponsored", -160.0f, 36.0f);

  GameObject& play = CardRect(world, card, "Play", {0.5f, 0.0f}, {0.0f, 200.0f}, {440.0f, 128.0f});
  CardImage(play, "Pill", {0.30f, 0.78f, 0.40f, 1.0f}, true);
  auto& playButton = play.AddComponent<platform::UIButton>();
  // The handler outlives this function, so it holds its own copy of the reference. It checks both
  // the ticker and its client, as either may be gone when the button is pressed.
  playButton.onClick = [owner] {
    if (owner && owner->client) owner->client->Tap();
  };
  GameObject& playText =
      CardRect(world, play, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, {440.0f, 128.0f});
  CardText(playText, "PLAY NOW", 52.0f, kAdWhite);

  GameObject& label =
      CardRect(world, card, "AdLabel", {0.0f, 1.0f}, {24.0f, -24.0f}, {96.0f, 56.0f});
  CardImage(label, "Pill", {0.0f, 0.0f, 0.0f, 0.45f});
  CardText(CardRect(world, label, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, {96.0f, 56.0f}), "Ad", 36.0f,
           kAdWhite);

  // The close button covers 24 to 120 units from the right edge and the countdown 140 to 236,
  // which leaves 20 units between them.
  GameObject& timer =
      CardRect(world, card, "Countdown", {1.0f, 1.0f}, {-140.0f, -24.0f}, glm::vec2(96.0f));
  CardImage(timer, "Circle", {0.0f, 0.0f, 0.0f, 0.45f});
  ticker.countdown =
      CardText(CardRect(world, timer, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, glm::vec2(96.0f)), "",
               44.0f, kAdWhite);

  GameObject& close =
      CardRect(world, card, "Close", {1.0f, 1.0f}, {-24.0f, -24.0f}, glm::vec2(96.0f));
  CardImage(close, "Circle", kAdWhite, true);
  auto& closeButton = close.AddComponent<platform::UIButton>();
  // The button works from the first second of an ad, and pressing it early makes a rewarded video
  // end as skipped.
  closeButton.onClick = [owner] {
    if (owner && owner->client) owner->client->Close();
  };
  CardImage(CardRect(world, close, "Icon", {0.5f, 0.5f}, {0.0f, 0.0f}, glm::vec2(52.0f)), "Close",
            kAdInk);
  ticker.card = card;
}

}  // namespace

SimulatedAdClient::SimulatedAdClient(Timing timing) : timing_(timing) {}

// The ticker lives in the world and not in this client, so it is unhooked before its object is
// destroyed. Neither a later Update nor OnDestroy can then reach the dead client.
SimulatedAdClient::~SimulatedAdClient() {
  if (SimulatedAdTicker* ticker = ticker_.get()) {
    ticker->client = nullptr;
    ticker->world().Destroy(ticker->gameObject());
  }
}

SimulatedAdClient& SimulatedAdClient::InstallNew(platform::World& world, Timing timing) {
  auto client = std::make_unique<SimulatedAdClient>(timing);
  SimulatedAdClient& ref = *client;
  Install(std::move(client));
  ref.AttachTo(world);
  return ref;
}

void SimulatedAdClient::AttachTo(platform::World& world) {
  // The old ticker is unhooked first, so only one ticker advances this client; two would run the
  // countdowns at double speed. The countdowns and the ad state are held in the client, so they
  // carry on in the new world.
  if (SimulatedAdTicker* old = ticker_.get()) {
    old->client = nullptr;
    old->world().Destroy(old->gameObject());
  }
  platform::GameObject& object = world.CreateObject("SimulatedAdClient");
  world.DontDestroyOnLoad(object);
  auto& ticker = object.AddComponent<SimulatedAdTicker>();
  ticker.client = this;
  ticker_ = &ticker;
  BuildAdCard(world, ticker);
}

std::string SimulatedAdClient::CountdownText(float secondsLeft) {
  // Rounding up keeps "1" on screen until the time is gone: 5.98 gives "6", 5.0 gives "5", and
  // zero or less gives "0".
  const float whole = std::ceil(std::max(secondsLeft, 0.0f));
  return std::to_string(static_cast<int>(whole));
}

platform::GameObject* SimulatedAdClient::Card() const {
  SimulatedAdTicker* ticker = ticker_.get();
  return ticker ? ticker->card.get() : nullptr;
}

void SimulatedAdClient::Advance(float realSeconds) {
  // Each countdown loses the step and fires once it reaches zero or below: 0.5 s with steps of 0.2
  // s fires on the third. The state is updated before the event is raised, so a handler that calls
  // loadBanner at once is accepted. That new countdown then already loses the current step in the
  // block below.
  if (initLeft_ && (*initLeft_ -= realSeconds) <= 0.0f) {
    initLeft_.reset();
    initialized_ = true;
    OnKestavAdsSdkInitializedEvent.Raise();
  }
  if (bannerLoadLeft_ && (*bannerLoadLeft_ -= realSeconds) <= 0.0f) {
    bannerLoadLeft_.reset();
    bannerLoaded_ = true;
    OnKestavAdsAdLoadedEvent.Raise();
  }
  // The time is subtracted only while an ad shows, because the left side is tested first.
  if (IsShowing() && (secondsLeft_ -= realSeconds) <= 0.0f) End(true);
}

bool SimulatedAdClient::IsAvailable() const {
  // An override wins even when it holds false. Without one the setting is looked up on each call,
  // so a changed value counts from the next call on.
  if (availableOverride_) return *availableOverride_;
  return RemoteConfig::GetInstance().GetBool(kAvailableKey, true);
}

void SimulatedAdClient::Close() {
  if (IsShowing()) End(false);  // the countdown has not run out: it would have ended it
}

// A tap leaves the countdown running and the ad on screen. With no ad showing it does nothing.
void SimulatedAdClient::Tap() {
  if (showing_ == AdKind::Interstitial) OnKestavAdsInterstitialClickedEvent.Raise();
  if (showing_ == AdKind::Rewarded) OnKestavAdsRewardedVideoClickedEvent.Raise();
}

void SimulatedAdClient::End(bool ranToEnd) {
  // The kind is kept here because `showing_` is cleared before the reports that depend on it.
  const AdKind ended = showing_;
  // Off the screen before anyone hears of it: a handler may show the next ad at once.
  showing_ = AdKind::None;
  secondsLeft_ = 0.0f;
  if (ended == AdKind::Interstitial) {
    OnKestavAdsInterstitialDismissedEvent.Raise();
  } else if (ended == AdKind::Rewarded) {
    OnKestavAdsRewardedVideoClosedEvent.Raise();
    ReportRewardedResult(ranToEnd ? KestavRewardedAdResult::Finished
                                  : KestavRewardedAdResult::Skipped);
  }
}

// ---- KestavAdvertisementManager --------------------------------------------------------------

void SimulatedAdClient::init(const std::string& appKey) {
  appKey_ = appKey;
  // A repeated init stores the new key but neither restarts a running countdown nor raises the
  // initialized event a second time.
  if (!initialized_ && !initLeft_) initLeft_ = timing_.initSeconds;
}

bool SimulatedAdClient::isRewardedVideoAvailable() {
  return initialized_ && !IsShowing() && IsAvailable();
}

void SimulatedAdClient::showRewardedVideo() {
  // Asking for a video while another ad is on screen also lands here: the outcome is Failed, no
  // shown event is raised, and the current ad keeps running.
  if (!isRewardedVideoAvailable()) {
    ReportRewardedResult(KestavRewardedAdResult::Failed);
    return;
  }
  // The kind and the length are set before the event, so a handler already sees the ad as showing
  // with its full time left.
  showing_ = AdKind::Rewarded;
  secondsLeft_ = timing_.rewardedSeconds;
  OnKestavAdsRewardedVideoShownEvent.Raise();
}

bool SimulatedAdClient::isInterstitialReady() {
  return initialized_ && !IsShowing() && IsAvailable();
}

void SimulatedAdClient::showInterstitial() {
  if (!isInterstitialReady()) return;  // a network drops a show it cannot serve
  showing_ = AdKind::Interstitial;
  secondsLeft_ = timing_.interstitialSeconds;
  OnKestavAdsInterstitialShownEvent.Raise();
}

void SimulatedAdClient::loadBanner() {
  // A request made before init has completed is dropped and not queued, so the caller has to ask
  // again after the initialized event. Requests during or after a load are ignored too.
  // Availability counts only at the start: a load under way finishes even if ads become
  // unavailable.
  if (!initialized_ || bannerLoaded_ || bannerLoadLeft_ || !IsAvailable()) return;
  bannerLoadLeft_ = timing_.bannerLoadSeconds;
}

void SimulatedAdClient::showBanner() {
  // A call before the banner has loaded is not remembered, so it must be repeated after the loaded
  // event.
  if (bannerLoaded_) bannerVisible_ = true;
}
