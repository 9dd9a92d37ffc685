// The loading screen: its Loading component (the background load of the map scene, the text's
// animation and the fade) and the scene that shows it.
#include "app/loading.h"

#include <functional>
#include <string>

#include "app/level_scene.h"
#include "app/ui_kit.h"
#include "platform/core/app_info.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui_rect.h"

using platform::GameObject;
using platform::World;

namespace app {
namespace {

// A background load's progress once every step has run and the scene waits for activation.
constexpr float kLoadingSceneLoaded = 0.9f;
// Above the map's, the level's and the persistent interfaces, below the ad card.
constexpr int kLoadingOrder = 500;

constexpr platform::Color kLoadingBackground{0.97f, 0.95f, 0.91f, 1.0f};
constexpr platform::Color kLoadingFloor{0.93f, 0.90f, 0.85f, 1.0f};
constexpr float kLoadingFloorHeight = 300.0f;
constexpr platform::Color kLoadingUnpainted{0.86f, 0.84f, 0.80f, 1.0f};
// The logo's tiles, a little picture in four colours read row by row from the top; '.' is a
// cell still to paint (it shows its number, as a floor cell does).
constexpr const char* kLoadingMosaic[] = {"abbc", "abcc", "ddca", "dda."};
constexpr platform::Color kLoadingTileColors[] = {
    {0.95f, 0.45f, 0.40f, 1.0f},  // a: coral
    {1.00f, 0.78f, 0.25f, 1.0f},  // b: gold
    {0.25f, 0.70f, 0.68f, 1.0f},  // c: teal
    {0.42f, 0.45f, 0.85f, 1.0f},  // d: violet
};
constexpr float kLoadingTile = 64.0f;
constexpr float kLoadingTileGap = 8.0f;

// Half the drawn width of "loading" at the text's size, reference pixels.
constexpr float kLoadingWordHalf = 76.0f;

constexpr const char* kLoadingFrames[] = {"loading", "loading.", "loading..", "loading..."};

// The logo: a white card holding a 4 x 4 mosaic of coloured tiles, one still unpainted.
void BuildLoadingLogo(World& world, GameObject& root) {
  const float span = 4.0f * kLoadingTile + 3.0f * kLoadingTileGap;
  GameObject& card =
      ui::Rect(world, root, "Logo", ui::kCentre, {0.0f, 170.0f}, glm::vec2(span + 2.0f * 28.0f));
  ui::Image(card, "Panel", ui::kCard);
  ui::Shadow(card, {0.0f, 0.0f, 0.0f, 0.12f}, {0.0f, -8.0f});
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const char cell = kLoadingMosaic[row][column];
      const glm::vec2 at{(column - 1.5f) * (kLoadingTile + kLoadingTileGap),
                         (1.5f - row) * (kLoadingTile + kLoadingTileGap)};
      GameObject& tile = ui::Rect(world, card, "Tile", ui::kCentre, at, glm::vec2(kLoadingTile));
      if (cell == '.') {
        ui::Image(tile, "", kLoadingUnpainted);
        ui::Text(tile, "1", 36.0f, ui::kMuted).raycastTarget = false;
      } else {
        ui::Image(tile, "", kLoadingTileColors[cell - 'a']);
      }
    }
}

}  // namespace

void Loading::Awake() {
  if (VersionText) VersionText->text = platform::app::Version();
  world().DontDestroyOnLoad(gameObject());
  StartRoutine(LoadGameScene());
  StartRoutine(AnimateText());
}

platform::Routine Loading::LoadGameScene() {
  platform::SceneLoad load = world().scenes().LoadAsync(kMapScene, platform::LoadSceneMode::Single);
  load.SetAllowSceneActivation(false);
  while (load.progress() < kLoadingSceneLoaded) {
    if (load.failed()) {
      // Nothing to show behind the screen: it stays up rather than fading to an empty world.
      platform::LogError(std::string("Loading: the scene '") + kMapScene + "' could not be loaded");
      co_return;
    }
    co_await NextFrame{};
  }
  load.SetAllowSceneActivation(true);
  co_await WaitForEndOfFrame{};
  co_await WaitForSeconds(kHoldSeconds);
  platform::Ref<platform::CanvasGroup> group = Canvas;
  platform::Ref<platform::GameObject> self(gameObject());
  std::function<void(float)> apply = [group](float alpha) {
    if (group) group->alpha = alpha;
  };
  std::function<void()> hide = [self] {
    if (self) self->SetActive(false);
  };
  platform::DoFloatFromTo(*this, 1.0f, 0.0f, apply, kFadeSeconds).OnComplete(hide);
}

platform::Routine Loading::AnimateText() {
  co_await WaitForSeconds(kTextStep);
  for (;;)
    for (const char* frame : kLoadingFrames) {
      if (loadingText) loadingText->text = frame;
      co_await WaitForSeconds(kTextStep);
    }
}

void BuildLoadingScene(World& world) {
  // Built inactive: Loading wakes once its fields are set.
  GameObject& root = world.CreateObject("Loading", nullptr, false);
  ui::ScreenCanvas(root, kLoadingOrder);
  auto& group = root.AddComponent<platform::CanvasGroup>();

  // The backdrop takes presses, so nothing under the screen reacts while it shows.
  GameObject& background = ui::Stretch(world, root, "Background");
  ui::SolidImage(background, "", kLoadingBackground);
  // A band of floor across the bottom, the full width of any screen.
  GameObject& floor = ui::Stretch(world, root, "Floor");
  auto* floorRect = floor.GetComponent<platform::RectTransform>();
  floorRect->SetAnchorMax({1.0f, 0.0f});
  floorRect->SetOffsetMax({0.0f, kLoadingFloorHeight});
  ui::Image(floor, "", kLoadingFloor);

  BuildLoadingLogo(world, root);
  GameObject& title = ui::Rect(world, root, "Title", ui::kCentre, {0.0f, -90.0f}, {640.0f, 160.0f});
  ui::Text(title, "Tessera", 128.0f, ui::kSlate);

  // Left-aligned from just left of the middle: "loading" stands centred and the dots grow to
  // its right instead of pushing the word about.
  GameObject& text = ui::Rect(world, root, "LoadingText", ui::kBottom, {0.0f, 0.0f},
                              {-kLoadingWordHalf, 170.0f}, {320.0f, 72.0f}, true);
  GameObject& version = ui::Rect(world, root, "VersionText", {1.0f, 0.0f},
                                 {-ui::kSafeMargin, ui::kSafeMargin}, {240.0f, 40.0f});

  auto& loading = root.AddComponent<Loading>();
  loading.loadingText = ui::Text(text, "loading", 44.0f, ui::kMuted, platform::UIText::Align::Left);
  loading.VersionText = ui::Text(version, "", 28.0f, ui::kMuted, platform::UIText::Align::Right);
  loading.Canvas = group;
  root.SetActive(true);
}

void RegisterLoadingScene(World& world) {
  world.scenes().Register(kLoadingScene, [](World& w) { BuildLoadingScene(w); });
}

}  // namespace app
