// The upgrade shop's panel and its look: rows laid out in code, the effect line, the coins of a
// purchase, the closing fade.
#include "app/shop_panel.h"

#include <cmath>
#include <cstdio>

#include "app/ui_kit.h"
#include "app/ui_widgets.h"
#include "map/persistent_ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "stations/upgrade_shop.h"

using platform::GameObject;
using platform::World;

namespace app {
namespace {

// Builds the upgrade shop as a tree of interface objects and gives it its behaviour.
// BuildUpgradeShop makes the hidden panel, its card, one row per kRows entry, the pool of flying
// coins and the close button. A press on a row's money button goes to Upgrade::Buy, and a drop in
// the balance then starts SpendFlight::Play. UpgradeRowLook rewrites the effect line when the
// row's level or maximum changes. MenuCloser fades the panel before it closes the menu. Button and
// tween callbacks hold Refs and test them before use, since they can run long after the building
// is done.
constexpr glm::vec2 kCard{640.0f, 820.0f};
constexpr glm::vec2 kRow{584.0f, 200.0f};
constexpr float kFirstRowY = -150.0f;  // from the card's top to the first row's top
// Row height 200 plus a gap of 16. The three rows start at -150, -366 and -582, and the last ends
// at -782, which leaves 38 of the 820 card; a fourth row needs a taller card.
constexpr float kRowStep = 216.0f;
constexpr glm::vec2 kBuy{168.0f, 92.0f};
constexpr float kIcon = 112.0f;
constexpr float kTextLeft = 150.0f;  // from the row's left edge to its texts
constexpr float kTextWidth = 246.0f;
constexpr int kFlyingCoins = 5;

constexpr platform::Color kRowFill{0.95f, 0.96f, 0.98f, 1.0f};
constexpr platform::Color kTrack{0.85f, 0.87f, 0.91f, 1.0f};
constexpr platform::Color kGreyed{0.72f, 0.74f, 0.78f, 1.0f};
constexpr platform::Color kVideoBlue{0.36f, 0.45f, 0.98f, 1.0f};

// The rows, top to bottom: the record each shows and its accent.
struct ShopRowKind {
  // Names the row's object, fills UpgradeName and serves as the first label. UpgradeEffect
  // compares the record's name with the same spellings, so a renaming has to reach both places.
  const char* upgrade;
  platform::Color accent;
};
constexpr ShopRowKind kRows[] = {
    {"Speed", {0.26f, 0.60f, 0.98f, 1.0f}},
    {"Stack Size", {0.98f, 0.58f, 0.22f, 1.0f}},
    {"Zoom Out", {0.58f, 0.42f, 0.95f, 1.0f}},
};

// A whole number without decimals, else one decimal: 7, 7.5.
std::string Number(float value) {
  const float rounded = std::round(value);
  char text[32];
  // Within 0.05 of a whole number one decimal would print as ".0", so the rounded form is used:
  // 7.04 gives "7", 7.98 gives "8", 7.46 gives "7.5".
  if (std::fabs(value - rounded) < 0.05f) {
    std::snprintf(text, sizeof text, "%.0f", rounded);
  } else {
    std::snprintf(text, sizeof text, "%.1f", value);
  }
  return text;
}

// A pill-shaped button of the row's right end, hidden or shown by the row.
GameObject& RowButton(World& world, GameObject& row, const char* name, platform::Color fill) {
  // The money, video and MAX objects of a row all come through here and land on the same spot, 22
  // in from the row's right edge, so what the player sees depends on which of them is active.
  GameObject& object =
      ui::Rect(world, row, name, ui::kRight, {1.0f, 0.5f}, {-22.0f, 0.0f}, kBuy, true);
  ui::SolidImage(object, "Pill", fill);
  // The shadow is the fill at three quarters of its brightness, so it follows whatever colour the
  // button is built with.
  ui::Shadow(object, {0.75f * fill.r, 0.75f * fill.g, 0.75f * fill.b, 1.0f}, {0.0f, -6.0f});
  return object;
}

// The money purchase: the coin and the price.
GameObject& MoneyButton(World& world, GameObject& row, Upgrade& shopRow) {
  GameObject& money = RowButton(world, row, "BuyButton", ui::kRewardGreen);
  auto& button = money.AddComponent<platform::UIButton>();
  GameObject& coin = ui::Rect(world, money, "PriceCoin", ui::kLeft, {0.5f, 0.5f}, {40.0f, 0.0f},
                              glm::vec2(56.0f), true);
  ui::Image(coin, "Coin", platform::kWhite);
  GameObject& cost = ui::Rect(world, money, "Price", ui::kCentre, {26.0f, 0.0f}, {112.0f, kBuy.y});
  shopRow.UpgradeCostText = ui::Text(cost, "0", 42.0f, ui::kCard);
  ui::Shadow(cost, {0.0f, 0.0f, 0.0f, 0.22f}, {0.0f, -3.0f});
  // Both fields refer to the same UIButton. BuildRow dereferences MoneyButton right after this
  // returns, so it must be set here.
  shopRow.MoneyButton = button;
  shopRow.BuyButton = button;
  // Matches the fill the pill was built with, so an enabled button keeps its first look.
  shopRow.EnabledColor = ui::kRewardGreen;
  shopRow.DisabledColor = kGreyed;
  return money;
}

// The video purchase: the film and how many videos are still asked for.
GameObject& VideoButton(World& world, GameObject& row, Upgrade& shopRow) {
  GameObject& video = RowButton(world, row, "VideoButton", kVideoBlue);
  auto& button = video.AddComponent<platform::UIButton>();
  GameObject& film = ui::Rect(world, video, "VideoFilm", ui::kLeft, {0.5f, 0.5f}, {48.0f, 0.0f},
                              glm::vec2(64.0f), true);
  ui::Image(film, "Film", ui::kCard);
  GameObject& left =
      ui::Rect(world, video, "VideosLeft", ui::kCentre, {34.0f, 0.0f}, {96.0f, kBuy.y});
  shopRow.RewardedLeft = ui::Text(left, "0", 42.0f, ui::kCard);
  ui::Shadow(left, {0.0f, 0.0f, 0.0f, 0.22f}, {0.0f, -3.0f});
  shopRow.RewardedButton = button;
  return video;
}

// Creates the row with its Upgrade component first, then fills that component's references as the
// parts are made, and wires the presses last. `y` is the row's top measured from the card's top,
// so it is negative.
void BuildRow(World& world, GameObject& card, const ShopRowKind& kind, float y,
              UpgradeContainer& menu, SpendFlight& flight) {
  GameObject& row = ui::Rect(world, card, kind.upgrade, ui::kTop, {0.0f, y}, kRow);
  ui::Image(row, "Panel", kRowFill);
  auto& shopRow = row.AddComponent<Upgrade>();
  shopRow.UpgradeName = kind.upgrade;

  GameObject& disc = ui::Rect(world, row, "IconDisc", ui::kLeft, {0.5f, 0.5f}, {76.0f, 0.0f},
                              glm::vec2(kIcon), true);
  ui::Image(disc, "Circle", kind.accent);
  ui::Shadow(disc, {0.0f, 0.0f, 0.0f, 0.18f}, {0.0f, -4.0f});
  GameObject& icon =
      ui::Rect(world, disc, "UpgradeIcon", ui::kCentre, {0.0f, 0.0f}, glm::vec2(70.0f));
  shopRow.UpgradeIcon = ui::Image(icon, "", ui::kCard);
  // The level on a badge at the disc's lower right.
  GameObject& badge =
      ui::Rect(world, disc, "LevelBadge", ui::kCentre, {40.0f, -40.0f}, glm::vec2(50.0f));
  ui::Image(badge, "Circle", ui::kSlate);
  GameObject& level = ui::Stretch(world, badge, "LevelNumber");
  shopRow.UpgradeLevelText = ui::Text(level, "0", 30.0f, ui::kCard);

  GameObject& name = ui::Rect(world, row, "UpgradeName", ui::kLeft, {0.0f, 0.5f},
                              {kTextLeft, 40.0f}, {kTextWidth, 56.0f}, true);
  shopRow.UpgradeNameText =
      ui::Text(name, kind.upgrade, 42.0f, ui::kSlate, platform::UIText::Align::Left);
  GameObject& effect = ui::Rect(world, row, "UpgradeEffect", ui::kLeft, {0.0f, 0.5f},
                                {kTextLeft, -8.0f}, {kTextWidth, 44.0f}, true);
  auto& effectText = ui::Text(effect, "", 28.0f, ui::kMuted, platform::UIText::Align::Left);
  GameObject& track = ui::Rect(world, row, "LevelBar", ui::kLeft, {0.0f, 0.5f}, {kTextLeft, -54.0f},
                               {200.0f, 18.0f}, true);
  ui::Image(track, "Pill", kTrack);
  GameObject& fill = ui::Stretch(world, track, "LevelFill");
  auto& filler = ui::Image(fill, "Pill", kind.accent);
  // The bar is one pill stretched over the track and revealed from zero by fillAmount, so showing
  // progress needs no resizing.
  filler.fillMethod = platform::UIImage::FillMethod::Horizontal;
  filler.fillAmount = 0.0f;
  shopRow.UpgradeMultiplierFiller = filler;

  GameObject& money = MoneyButton(world, row, shopRow);
  GameObject& video = VideoButton(world, row, shopRow);
  GameObject& max = RowButton(world, row, "MaxBadge", ui::kCoinGold);
  max.SetActive(false);
  ui::Text(ui::Stretch(world, max, "MaxText"), "MAX", 40.0f, ui::kCard);
  shopRow.Max = max;

  platform::Ref<Upgrade> self(shopRow);
  platform::Ref<SpendFlight> coins(flight);
  // MoneyButton and VideoButton must have run by now: they set the two fields dereferenced here
  // and on the next line.
  platform::Ref<platform::UIButton> buy(*shopRow.MoneyButton);
  platform::Ref<platform::UIButton> watch(*shopRow.RewardedButton);
  money.GetComponent<platform::UIButton>()->onClick = [self, coins, buy] {
    if (!self || !buy) return;
    // Success is judged by the balance around the call: 120 before and 70 after sends the coins,
    // while an unchanged 120 sends none. This needs Buy to take the money before it returns.
    const int before = ShopMoney();
    self->Buy(buy.get());
    if (coins && ShopMoney() < before) coins->Play(buy->gameObject());
  };
  video.GetComponent<platform::UIButton>()->onClick = [self, watch] {
    if (self && watch) self->Reward(watch.get());
  };

  auto& look = row.AddComponent<UpgradeRowLook>();
  look.row = shopRow;
  look.effect = effectText;
  // The menu gets its rows in kRows order, top to bottom.
  menu.UpgradesInside.emplace_back(shopRow);
}

}  // namespace

// Speed 7 with next 7.5 gives "speed 7 → 7.5", or just "speed 7" at the maximum. Zoom Out ignores
// both values, and an unknown name is worded as "level".
std::string UpgradeEffect(const std::string& upgradeName, float value, float nextValue,
                          bool atMax) {
  if (upgradeName == "Zoom Out") return atMax ? "unlocked" : "see it whole";
  const char* what = upgradeName == "Speed"        ? "speed"
                     : upgradeName == "Stack Size" ? "stack"
                                                   : "level";
  // The stack holds whole sheets: its value is shown as the capacity it gives.
  const bool whole = upgradeName == "Stack Size";
  // The floor comes before Number, which rounds: a stack of 5.96 would otherwise read "6" while it
  // holds five whole sheets.
  const std::string now = Number(whole ? std::floor(value) : value);
  if (atMax) return std::string(what) + " " + now;
  const std::string next = Number(whole ? std::floor(nextValue) : nextValue);
  return std::string(what) + " " + now + " \u2192 " + next;
}

// Runs late in each frame but builds text only when the level or maximum differs from what was
// last shown. A change to the record's values alone does not refresh the line.
void UpgradeRowLook::LateUpdate() {
  const GameManager::Upgrade* record = row ? row->connectedUpgrade : nullptr;
  // Nothing is marked as shown yet, so a row whose record is connected later still gets its text
  // on a following frame.
  if (!record || !effect) return;
  if (record->UpgradeLevel == shownLevel_ && record->MaxLevel == shownMax_) return;
  shownLevel_ = record->UpgradeLevel;
  shownMax_ = record->MaxLevel;
  // The next value is read from a copy raised by one level, which leaves the real record alone;
  // the copy drops its OnUpgrade listeners. At the maximum this reaches one level too far, but
  // UpgradeEffect then ignores the result.
  GameManager::Upgrade next = *record;
  next.OnUpgrade.clear();
  ++next.UpgradeLevel;
  effect->text = UpgradeEffect(record->UpgradeName, record->LevelValue(), next.LevelValue(),
                               row->AtMaxLevel());
}

// Sends the pooled coins from the money counter's coin to `target`, reusing the same objects for
// each purchase. Without a counter there is no starting point, and the sound is skipped too.
void SpendFlight::Play(GameObject& target) {
  PersistentUIManager* counter = PersistentUIManager::instance.get();
  if (!counter || !counter->CurrencyCoin) return;
  const glm::vec3 from = counter->CurrencyCoin->transform().position();
  const glm::vec3 to = target.transform().position();
  float delay = 0.0f;
  for (const platform::Ref<GameObject>& coin : coins) {
    if (!coin) continue;
    platform::Transform& t = coin->transform();
    // A second purchase can come while coins still fly. Without the Kill the earlier tween would
    // go on pulling the coin, and its completion would hide it in mid-flight.
    world().Get<platform::TweenManager>().Kill(t);
    coin->SetActive(true);
    t.SetPosition(from);
    t.SetLocalScale(glm::vec3(1.0f));
    platform::Ref<GameObject> self(coin);
    platform::DoMove(t, to, seconds)
        .SetDelay(delay)
        .SetEase(platform::Ease::InQuad)
        .SetUnscaled()
        .SetDecorative()
        .OnComplete([self] {
          if (self) self->SetActive(false);
        });
    // Coins leave one after another: the first at once, the fifth after four staggers. Those
    // waiting already show at the counter, since they were activated above.
    delay += stagger;
  }
  if (auto* sound = gameObject().GetComponent<platform::AudioSource>()) sound->Play();
}

// The component sits on the panel, so this runs at each opening. Close leaves closing_ set, and
// without the reset a reopened shop would ignore its close button.
void MenuCloser::OnEnable() {
  closing_ = false;
}

// Starts the fade and leaves the real closing to its completion, so the panel stays active while
// it plays. Further presses during the fade do nothing.
void MenuCloser::Close() {
  if (closing_) return;
  closing_ = true;
  platform::Ref<UIMenu> target = menu;
  auto done = [target] {
    if (target) target->Close();
  };
  // With no group there is nothing to fade, so the menu closes at once.
  if (!group) {
    done();
    return;
  }
  platform::Ref<platform::CanvasGroup> fade = group;
  // Starts from the current alpha, not from 1, so closing a half-opened panel does not make it
  // flash.
  platform::DoFloatFromTo(
      *group, group->alpha, 0.0f,
      [fade](float alpha) {
        if (fade) fade->alpha = alpha;
      },
      seconds)
      .SetUnscaled()
      .SetDecorative()
      .OnComplete(done);
  // Shrinks the card over the same `seconds` as the fade, so both end together; the closing itself
  // hangs on the fade alone.
  if (card) platform::DoScale(card->transform(), 0.94f, seconds).SetUnscaled().SetDecorative();
}

UpgradeContainer& BuildUpgradeShop(World& world, GameObject& root) {
  // The menu stays awake for its news; its panel is what opens and closes.
  GameObject& holder = ui::Stretch(world, root, "UpgradeShop");
  auto& menu = holder.AddComponent<UpgradeContainer>();
  GameObject& panel = ui::Stretch(world, holder, "ShopPanel", 0.0f, false);
  menu.UI = panel;
  // The dim takes the pointers: nothing under the shop moves while it is up.
  GameObject& backdrop = ui::Stretch(world, panel, "ShopBackdrop");
  ui::SolidImage(backdrop, "", ui::Backdrop(0.45f));
  GameObject& card = ui::Rect(world, panel, "ShopCard", ui::kCentre, {0.0f, -20.0f}, kCard);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});
  auto& group = panel.AddComponent<platform::CanvasGroup>();
  auto& fade = panel.AddComponent<FadeIn>();
  fade.group = group;
  fade.pop = card;
  fade.seconds = 0.22f;
  fade.popFrom = 0.86f;

  GameObject& title = ui::Rect(world, card, "ShopTitle", ui::kTop, {0.0f, -40.0f}, {420.0f, 80.0f});
  ui::Text(title, "Upgrades", 56.0f, ui::kSlate);

  // The coins of a purchase fly over the card, under the money counter.
  GameObject& flightObject = ui::Stretch(world, panel, "SpendFlight");
  // Made before the rows because their money buttons keep a Ref to it. Its coins can be added
  // after them, as Play reads the list only when a purchase happens.
  auto& flight = flightObject.AddComponent<SpendFlight>();
  flightObject.AddComponent<platform::AudioSource>().clip = platform::AudioClip::Synthesize("coin");
  float y = kFirstRowY;
  for (const ShopRowKind& kind : kRows) {
    BuildRow(world, card, kind, y, menu, flight);
    y -= kRowStep;
  }
  for (int i = 0; i < kFlyingCoins; ++i) {
    // Built inactive; Play shows a coin and its tween's completion hides it again.
    GameObject& coin = ui::Rect(world, flightObject, "FlyingCoin", ui::kCentre, {0.0f, 0.0f},
                                glm::vec2(56.0f), false);
    ui::Image(coin, "Coin", platform::kWhite);
    flight.coins.emplace_back(coin);
  }

  auto& closer = panel.AddComponent<MenuCloser>();
  closer.menu = menu;
  closer.group = group;
  closer.card = card;
  platform::Ref<MenuCloser> close(closer);
  ui::RoundButton(
      world, card, "CloseShop", "Close", ui::kTopRight, {28.0f, 28.0f}, 96.0f, true,
      [close] {
        if (close) close->Close();
      },
      ui::kSlate, ui::kCard);
  return menu;
}

}  // namespace app
