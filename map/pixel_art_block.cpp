// PixelArtBlock: completion, lock state and marks, the preview and its grey cache file, play.
#include "map/pixel_art_block.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/pan_zoom.h"
#include "map/picture_replay.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/image/picture_source.h"
#include "platform/input/input.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

namespace block_look {

// The frame around the preview: this many units larger than the picture in each dimension.
constexpr float kBorderMargin = 4.0f;
// The corner badges (built kBadgeDesignSize units across) are scaled to kBadgePerPixel units
// per picture pixel (of the longer side) plus kBadgeBase: the map frames a picture from about
// 2 × width + 25 units up, so this keeps a badge near one size on screen, small or large.
constexpr float kBadgePerPixel = 0.18f;
constexpr float kBadgeBase = 3.0f;
// How far the glow reaches beyond the frame, and the gold frame's reach beyond it, in units.
constexpr float kGlowReach = 2.4f;
constexpr float kGoldReach = 0.8f;

platform::RectTransform* RectOf(const platform::Ref<platform::GameObject>& object) {
  return object ? object->GetComponent<platform::RectTransform>() : nullptr;
}

// Clears a routine's handle when the routine's frame goes: run to its end or stopped.
struct ClearOnExit {
  platform::RoutineHandle* handle;
  ~ClearOnExit() { *handle = {}; }
};

void SetShown(const platform::Ref<platform::GameObject>& mark, bool shown) {
  if (mark && mark->activeSelf() != shown) mark->SetActive(shown);
}

}  // namespace block_look

std::string PixelArtBlock::GrayscalePath(const std::string& artId) {
  // The picture database refuses such ids already; this is the last guard before a path.
  if (const std::string problem = platform::PictureIdProblem(artId); !problem.empty()) {
    platform::LogError("PixelArtBlock: picture id '" + platform::PrintablePictureId(artId) + "' " +
                       problem + "; its grey preview is not cached");
    return {};
  }
  return platform::DataFolder() + "/Grayscale/" + artId + "_Grayscaled";
}

const PixelArtImage* PixelArtBlock::Picture() const {
  return PixelArtBlockClass.Level.PixelArt;
}

void PixelArtBlock::Init() {
  const PixelArtImage* picture = Picture();
  if (!picture) {
    // Nothing to show or play: no preview, no marks.
    platform::LogError("PixelArtBlock: block '" + PixelArtBlockClass.Level.PixelArtSerilizedId +
                       "' has no picture; nothing is shown");
    if (previewRenderer) previewRenderer->texture.reset();
    grayscaled.reset();
    ShowMarks(false, false, false, false);
    block_look::SetShown(RemoveButton, false);
    block_look::SetShown(Completed, false);
    block_look::SetShown(Painted, false);
    return;
  }
  MapManager* map = MapManager::instance.get();
  if (map && std::find(map->CompletedPixelArtIds.begin(), map->CompletedPixelArtIds.end(),
                       picture->ArtId) != map->CompletedPixelArtIds.end())
    PixelArtBlockClass.Level.completed = true;
  CheckLocked();
  // The preview's rectangle has the picture's size from now on, even before its texture is
  // ready: the map build reads its corners right after Init for the canvas's bounds.
  FitToPicture(picture->Image.Width(), picture->Image.Height());
  if (preview_) StopRoutine(preview_);
  preview_ = {};
  if (!PixelArtBlockClass.Level.completed) {
    preview_ = StartRoutine(GeneratePreview());
    return;
  }
  grayscaled = std::make_shared<platform::Texture>(picture->Image);
  ShowPreview(grayscaled);
}

void PixelArtBlock::ShowMarks(bool unlockedButton, bool lockedButton, bool currentlyPainted,
                              bool activated) {
  block_look::SetShown(UnlockedButton, unlockedButton);
  block_look::SetShown(LockedButton, lockedButton);
  block_look::SetShown(CurrentlyPainted, currentlyPainted);
  block_look::SetShown(Activated, activated);
}

void PixelArtBlock::CheckLocked() {
  if (!Picture()) {
    unlocked = false;
    return;  // Init hid everything
  }
  const GameManager::Level& level = PixelArtBlockClass.Level;
  const MapManager* map = MapManager::instance.get();
  PixelArtBlock* inPlay = map ? map->CurrentlyPlayedPixelArt.get() : nullptr;
  bool linkedCompleted = AlwaysOpen;
  for (const platform::Ref<PixelArtBlock>& linked : PixelArtBlockClass.CreatedConnected)
    if (linked && linked->PixelArtBlockClass.Level.completed) linkedCompleted = true;

  int order = 3;
  if (level.completed) {
    unlocked = false;
    ShowMarks(false, false, false, false);
    block_look::SetShown(Completed, true);
    block_look::SetShown(Painted, true);
  } else if (linkedCompleted && inPlay == this) {
    unlocked = true;
    ShowMarks(true, false, true, false);
    order = 5;
  } else if (linkedCompleted) {
    unlocked = true;
    const bool unfinishedInPlay = inPlay && !inPlay->PixelArtBlockClass.Level.completed;
    ShowMarks(!unfinishedInPlay, false, false, true);
    order = 4;
  } else {
    unlocked = false;
    ShowMarks(false, true, false, false);
  }
  block_look::SetShown(RemoveButton, AlwaysOpen);
  if (Canvas) Canvas->sortingOrder = order;
  block_look::SetShown(ReplayButton, level.completed && !replay_);
  if (!marksShown)
    for (const auto* mark : {&UnlockedButton, &LockedButton, &Completed, &Painted,
                             &CurrentlyPainted, &Activated, &RemoveButton, &ReplayButton})
      block_look::SetShown(*mark, false);
}

void PixelArtBlock::Play() {
  if (!Picture() || PixelArtBlockClass.Level.completed || !unlocked) return;
  MapManager* map = MapManager::instance.get();
  if (!map) return;
  if (map->PanZoom && map->PanZoom->moving) return;
  // An unfinished level must be finished first (through the map's return button).
  PixelArtBlock* inPlay = map->CurrentlyPlayedPixelArt.get();
  if (inPlay && inPlay != this && !inPlay->PixelArtBlockClass.Level.completed) return;
  StartRoutine(map->LoadGame(*this));
}

platform::Routine PixelArtBlock::GeneratePreview() {
  const PixelArtImage* picture = Picture();
  if (!picture) co_return;
  gameObject().SetName(picture->ArtId);
  LoadGrayScaled();
  if (!grayscaled) co_await ConvertToGrayscale();
  if (!grayscaled) co_return;

  const std::vector<platform::Rgba8>& pixels = picture->Image.Pixels();
  const long long count = static_cast<long long>(pixels.size());
  for (const int k : StoredTiles()) {
    if (k < 0 || k >= count) continue;  // not a pixel of this picture
    grayscaled->SetPixelAt(k, pixels[static_cast<size_t>(k)]);
  }
  ShowPreview(grayscaled);
}

std::vector<int> PixelArtBlock::StoredTiles() const {
  const PixelArtImage* picture = Picture();
  if (!picture) return {};
  PixelArt::ArtSave save;
  // A record that cannot be read whole is logged by the reader; what it could read is used.
  const platform::RecordRead read =
      platform::ReadRecord(platform::Store(), PixelArt::SaveKey(picture->ArtId), save);
  if (read == platform::RecordRead::kWhole || read == platform::RecordRead::kPartly)
    return std::move(save.CompletedTiles);
  return {};
}

void PixelArtBlock::Replay() {
  const MapManager* map = MapManager::instance.get();
  if (!Picture() || !PixelArtBlockClass.Level.completed || replay_ || !map) return;
  if (map->LockInteract || (map->PanZoom && map->PanZoom->moving)) return;
  replay_ = StartRoutine(PlayReplay());
}

platform::Routine PixelArtBlock::PlayReplay() {
  const PixelArtImage* picture = Picture();
  MapManager* map = MapManager::instance.get();
  const std::vector<int> order = replay::Order(picture->Image, StoredTiles(), true);
  auto film = std::make_shared<platform::Texture>(replay::BlockGrey(picture->Image),
                                                  platform::Texture::FilterMode::Point);
  ShowPreview(film);
  map->FocusCamera({platform::Ref<PixelArtBlock>(*this)}, 0.6f);
  // Stopped with the block (its locals are destroyed then) or run to its end, it is over.
  const block_look::ClearOnExit over{&replay_};
  const std::vector<platform::Rgba8>& pixels = picture->Image.Pixels();
  const float seconds = replay::kDefaultSeconds;
  float elapsed = 0.0f;
  size_t shown = 0;
  co_await NextFrame{};  // the press that started it is not the tap that ends it
  while (elapsed < seconds + replay::kHoldSeconds) {
    if (world().Get<platform::Input>().GetPointerDown()) break;
    elapsed += world().time().unscaledDeltaTime;
    const size_t target = replay::ShownAt(order.size(), elapsed, seconds);
    for (; shown < target; ++shown)
      film->SetPixelAt(order[shown], pixels[static_cast<size_t>(order[shown])]);
    co_await NextFrame{};
  }
  ShowPreview(grayscaled);
}

void PixelArtBlock::LoadGrayScaled() {
  grayscaled.reset();
  const PixelArtImage* picture = Picture();
  if (!picture) return;
  const std::string path = GrayscalePath(picture->ArtId);
  if (path.empty() || !platform::files::Exists(path)) return;
  platform::LogInfo(path);
  const std::optional<std::vector<std::uint8_t>> bytes = platform::files::ReadAllBytes(path);
  const int width = picture->Image.Width(), height = picture->Image.Height();
  auto texture =
      std::make_shared<platform::Texture>(width, height, platform::Texture::FilterMode::Point);
  std::string error = "it cannot be read";
  if (bytes && texture->LoadPng(*bytes, error)) {
    // Keyed by id alone, the file may be of an older picture under the same id.
    if (texture->Width() == width && texture->Height() == height) {
      grayscaled = std::move(texture);
      return;
    }
    error = "it is " + std::to_string(texture->Width()) + " x " +
            std::to_string(texture->Height()) + ", the picture " + std::to_string(width) + " x " +
            std::to_string(height);
  }
  platform::LogError("PixelArtBlock: grey preview " + path + " is not used (" + error +
                     "); it is made again");
}

platform::Routine PixelArtBlock::ConvertToGrayscale() {
  const PixelArtImage* picture = Picture();
  if (!picture) co_return;
  auto texture = std::make_shared<platform::Texture>(replay::BlockGrey(picture->Image),
                                                     platform::Texture::FilterMode::Point);
  grayscaled = texture;  // the renderer uploads it when it is shown

  const std::string path = GrayscalePath(picture->ArtId);
  if (path.empty()) co_return;  // refused (and logged): kept in memory only
  platform::files::CreateFolder(platform::DataFolder() + "/Grayscale");
  platform::LogInfo(path);
  // The task gets the encoded bytes only; the texture stays with this thread.
  const platform::files::WriteTask task =
      platform::files::WriteAllBytesAsync(path, platform::EncodePng(texture->image()));
  while (!task.IsCompleted()) co_await NextFrame{};
  platform::LogInfo("Task finished");
}

void PixelArtBlock::ShowPreview(std::shared_ptr<platform::Texture> texture) {
  if (!texture) return;
  if (previewRenderer) {
    previewRenderer->texture = texture;
    previewRenderer->SetNativeSize();
    previewRenderer->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  }
  FitToPicture(texture->Width(), texture->Height());
}

void PixelArtBlock::FitToPicture(int width, int height) {
  const glm::vec2 size{float(std::max(width, 0)), float(std::max(height, 0))};
  if (platform::RectTransform* preview =
          previewRenderer ? previewRenderer->gameObject().GetComponent<platform::RectTransform>()
                          : nullptr) {
    preview->SetAnchorMax(preview->anchorMin());
    preview->SetSizeDelta(size);
    previewRenderer->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  }
  const glm::vec2 framed = size + glm::vec2(block_look::kBorderMargin);
  if (platform::RectTransform* border =
          Border ? Border->gameObject().GetComponent<platform::RectTransform>() : nullptr)
    border->SetSizeDelta(framed);
  if (platform::RectTransform* glow = block_look::RectOf(Activated))
    glow->SetSizeDelta(framed + glm::vec2(2.0f * block_look::kGlowReach));
  if (platform::RectTransform* gold = block_look::RectOf(Painted))
    gold->SetSizeDelta(framed + glm::vec2(2.0f * block_look::kGoldReach));
  const float badge =
      block_look::kBadgePerPixel * std::max(size.x, size.y) + block_look::kBadgeBase;
  const glm::vec3 scale(badge / kBadgeDesignSize);
  for (const platform::Ref<platform::GameObject>* mark :
       {&UnlockedButton, &LockedButton, &Completed, &CurrentlyPainted, &RemoveButton,
        &ReplayButton})
    if (*mark) (*mark)->transform().SetLocalScale(scale);
}
