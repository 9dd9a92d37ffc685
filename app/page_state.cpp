// PageState: plain reads of the running game for the web page's hook.
#include "app/page_state.h"

#include "app/game_session.h"
#include "app/loading.h"
#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "map/pixel_canvas.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "player/player_controller.h"
#include "stations/settings.h"

namespace app {

namespace {

// The centre of a shown interface element on a screen canvas, in render pixels.
std::optional<glm::vec2> ShownCentre(platform::World& world, const char* name) {
  // Looked up by name on every read, so no pointer is kept between reads. An absent object, one
  // switched off itself or by a parent, or one without a rect gives no value rather than a point.
  platform::GameObject* object = world.Find(name);
  if (!object || !object->activeInHierarchy()) return std::nullopt;
  const auto* rect = object->GetComponent<platform::RectTransform>();
  if (!rect) return std::nullopt;
  glm::vec3 corners[4];
  rect->GetWorldCorners(corners);
  // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (100, 40) and (220, 160)
  // give (160, 100). The conversion to vec2 drops z.
  return glm::vec2(corners[0] + corners[2]) * 0.5f;
}

}  // namespace

// Starts from the header's defaults and overwrites a field only when its source object exists, so
// a read is valid at any moment of a load. The scene is settled first because the gear below
// depends on it.
PageState PageState::Read(platform::World& world, long long frame) {
  PageState state;
  state.frame = frame;
  // The loading screen stays over the map scene a moment after that one is active.
  const Loading* loading = world.FindObjectOfType<Loading>();
  // Any alpha above zero still counts as loading, so a fading screen at 0.05 hides the scene
  // beneath from the page.
  if (world.scenes().activeScene().name == kLoadingScene ||
      (loading && loading->Canvas && loading->Canvas->alpha > 0.0f)) {
    state.scene = "loading";
  } else {
    state.scene = GameManager::Shown() ? "level" : "map";
  }
  if (const PixelArtBlock* block = GameSession::BlockInPlay()) {
    const GameManager::Level& level = block->PixelArtBlockClass.Level;
    state.picture = level.PixelArtSerilizedId;
    if (const PixelArt* art = level.CurrentPixelart.get()) {
      state.cells = static_cast<int>(art->tiles().size());
      // With 9 tiles of which 3 are Wrapped, cells is 9 and painted is 3.
      for (const Tile& tile : art->tiles()) state.painted += tile.Wrapped ? 1 : 0;
    }
    if (const PlayerController* player = PlayerController::Current()) {
      const glm::vec3 at = player->transform().position();
      // The vector's y holds the world's z, which Json writes under "z".
      state.character = glm::vec2(at.x, at.z);
    }
  }
  if (const MapManager* map = MapManager::instance.get()) {
    state.money = map->TotalCurrency;
    if (const PixelCanvas* mine = map->MyPicturesCanvas.get())
      state.myPictures = static_cast<int>(mine->Data.CreatedPixelArtBlocks.size());
  }
  state.sizeChoice = ShownCentre(world, "Size48");
  if (const Settings* settings = Settings::instance.get())
    state.settingsOpen = settings->IsMenuOpen();
  // Elsewhere the gear stays empty, even if an active object has this name.
  if (state.scene == "level") state.gear = ShownCentre(world, "SettingsButton");
  state.saved = !platform::Store().HasUnsavedWrites();
  return state;
}

// Only the two interface points go through toPage; the character is a floor position and is
// written unmapped.
std::string PageState::Json(const std::function<glm::vec2(glm::vec2)>& toPage) const {
  platform::Json json;
  json["frame"] = frame;
  json["scene"] = scene;
  json["picture"] = picture;
  // Null is written first so the key is present even without a value; gear and sizeChoice do the
  // same.
  json["character"] = nullptr;
  if (character) json["character"] = {{"x", character->x}, {"z", character->y}};
  json["money"] = money;
  json["painted"] = painted;
  json["cells"] = cells;
  json["settingsOpen"] = settingsOpen;
  json["gear"] = nullptr;
  if (gear) {
    // Calling an empty std::function throws, so without a mapping the point stays in render
    // pixels.
    const glm::vec2 at = toPage ? toPage(*gear) : *gear;
    json["gear"] = {{"x", at.x}, {"y", at.y}};
  }
  json["saved"] = saved;
  json["myPictures"] = myPictures;
  json["sizeChoice"] = nullptr;
  if (sizeChoice) {
    const glm::vec2 at = toPage ? toPage(*sizeChoice) : *sizeChoice;
    json["sizeChoice"] = {{"x", at.x}, {"y", at.y}};
  }
  return json.dump();
}

}  // namespace app
