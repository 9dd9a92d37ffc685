// The map's canvas and block templates. The map lies in the x-z plane and its camera looks
// straight down with Euler (90, 180, 0): screen up is world -z, screen right world -x.
#include "app/map_templates.h"

#include "app/ui_kit.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "map/pixel_canvas.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using platform::GameObject;
using platform::Transform;
using platform::World;

namespace map_templates {

// A block's canvas lies this far above the floor, so its preview covers the level's own
// picture (cells of one unit, on the floor) without fighting it for depth.
constexpr float kBlockCanvasHeight = 0.02f;
// Faces the canvas's up to world -z and its right to world -x, as the map camera sees them.
constexpr glm::vec3 kFacingMapCamera{90.0f, 180.0f, 0.0f};
// Badges are built this many units across; PixelArtBlock::FitToPicture scales them with the
// picture.
constexpr float kBadge = PixelArtBlock::kBadgeDesignSize;
// How far a badge's centre sits outside the preview's corner: on the frame's corner.
constexpr float kBadgeOut = 1.0f;

constexpr platform::Color kCanvasIsland{0.97f, 0.95f, 0.9f, 1.0f};
constexpr platform::Color kLockGrey{0.55f, 0.57f, 0.63f, 1.0f};
constexpr platform::Color kBrushCoral{1.0f, 0.55f, 0.32f, 1.0f};
constexpr platform::Color kGlowWarm{1.0f, 0.86f, 0.38f, 0.9f};
constexpr platform::Color kFrameGold{0.95f, 0.72f, 0.16f, 1.0f};
constexpr platform::Color kRemoveRed{0.86f, 0.33f, 0.30f, 1.0f};
constexpr platform::Color kFrameShadow{0.0f, 0.0f, 0.0f, 0.18f};

// A round badge at a corner of the preview: a coloured disc in a white rim with a white icon,
// hidden until the block's lock state shows it.
GameObject& Badge(World& world, GameObject& preview, const char* name, const char* icon,
                  glm::vec2 corner, platform::Color fill) {
  const glm::vec2 out = (corner * 2.0f - glm::vec2(1.0f)) * kBadgeOut;
  GameObject& badge =
      app::ui::Rect(world, preview, name, corner, {0.5f, 0.5f}, out, glm::vec2(kBadge), false);
  app::ui::Image(badge, "Circle", app::ui::kCard);
  app::ui::Shadow(badge, app::ui::kSoftShadow, {0.0f, -0.8f});
  GameObject& disc = app::ui::Rect(world, badge, "Disc", app::ui::kCentre, {0.0f, 0.0f},
                                   glm::vec2(kBadge * 0.82f));
  app::ui::Image(disc, "Circle", fill);
  GameObject& glyph =
      app::ui::Rect(world, disc, "Icon", app::ui::kCentre, {0.0f, 0.0f}, glm::vec2(kBadge * 0.46f));
  app::ui::Image(glyph, icon, app::ui::kCard);
  return badge;
}

GameObject& BuildPixelArtBlock(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("PixelArtBlock", parent, false);
  auto& block = root.AddComponent<PixelArtBlock>();

  GameObject& canvasObject = world.CreateObject("Canvas", &root.transform());
  canvasObject.transform().SetLocalPosition({0.0f, kBlockCanvasHeight, 0.0f});
  canvasObject.transform().SetLocalEulerAngles(kFacingMapCamera);
  canvasObject.transform().SetLocalScale(glm::vec3(1.0f));  // one world unit per interface unit
  auto& canvas = canvasObject.AddComponent<platform::Canvas>();
  canvas.mode = platform::Canvas::Mode::WorldSpace;
  canvas.sortingOrder = 3;
  canvasObject.AddComponent<platform::RectTransform>().SetSizeDelta({10.0f, 10.0f});
  block.Canvas = canvas;

  // Drawn in hierarchy order: the glow, the white frame, the gold frame, the preview, badges.
  // Sizes follow the picture (PixelArtBlock::FitToPicture); these are placeholders.
  const glm::vec2 picture{10.0f, 10.0f};
  GameObject& glow = app::ui::Rect(world, canvasObject, "Activated", app::ui::kCentre, {0.0f, 0.0f},
                                   picture + 8.8f, false);
  app::ui::Image(glow, "Halo", kGlowWarm);
  block.Activated = glow;

  GameObject& border =
      app::ui::Rect(world, canvasObject, "Border", app::ui::kCentre, {0.0f, 0.0f}, picture + 4.0f);
  block.Border = app::ui::Image(border, "Card", app::ui::kCard);
  app::ui::Shadow(border, app::ui::kSoftShadow, {0.0f, -0.7f});

  GameObject& gold = app::ui::Rect(world, canvasObject, "Painted", app::ui::kCentre, {0.0f, 0.0f},
                                   picture + 5.6f, false);
  app::ui::Image(gold, "Frame", kFrameGold);
  app::ui::Shadow(gold, kFrameShadow, {0.0f, -0.4f});
  block.Painted = gold;

  GameObject& preview =
      app::ui::Rect(world, canvasObject, "Preview", app::ui::kCentre, {0.0f, 0.0f}, picture);
  block.previewRenderer = preview.AddComponent<platform::UIRawImage>();

  block.LockedButton = Badge(world, preview, "LockedButton", "Lock", app::ui::kTopRight, kLockGrey);
  block.Completed =
      Badge(world, preview, "Completed", "Check", app::ui::kTopRight, app::ui::kRewardGreen);
  block.CurrentlyPainted =
      Badge(world, preview, "CurrentlyPainted", "Brush", app::ui::kTopRight, kBrushCoral);

  // The play button: a green disc in a white rim at the bottom-right corner. A tap on it in the
  // world reaches it through UIPointer::HitTestWorld.
  const platform::Ref<PixelArtBlock> self(block);
  const glm::vec2 bottomRight{1.0f, 0.0f};
  GameObject& play = app::ui::Rect(world, preview, "UnlockedButton", bottomRight, {0.5f, 0.5f},
                                   glm::vec2(kBadgeOut, -kBadgeOut), glm::vec2(kBadge), false);
  app::ui::SolidImage(play, "Circle", app::ui::kCard);
  app::ui::Shadow(play, app::ui::kSoftShadow, {0.0f, -0.8f});
  auto& button = play.AddComponent<platform::UIButton>();
  button.onClick = [self] {
    if (self) self->Play();
  };
  GameObject& disc =
      app::ui::Rect(world, play, "Disc", app::ui::kCentre, {0.0f, 0.0f}, glm::vec2(kBadge * 0.82f));
  app::ui::Image(disc, "Circle", app::ui::kRewardGreen);
  GameObject& glyph =
      app::ui::Rect(world, disc, "Icon", app::ui::kCentre, {0.4f, 0.0f}, glm::vec2(kBadge * 0.42f));
  app::ui::Image(glyph, "Play", app::ui::kCard);
  block.UnlockedButton = play;

  // The remove button of the player's own pictures: a red badge at the top-left corner that
  // takes presses.
  GameObject& remove =
      Badge(world, preview, "RemoveButton", "Trash", app::ui::kTopLeft, kRemoveRed);
  remove.GetComponent<platform::UIImage>()->raycastTarget = true;
  remove.AddComponent<platform::UIButton>().onClick = [self] {
    MapManager* map = MapManager::instance.get();
    if (self && map && !map->LockInteract && map->AskRemoveMyPicture)
      map->AskRemoveMyPicture(self->PixelArtBlockClass.Level.PixelArtSerilizedId);
  };
  block.RemoveButton = remove;
  // A completed block's replay, where an open block has its play button: a gold disc.
  GameObject& again = app::ui::Rect(world, preview, "ReplayButton", bottomRight, {0.5f, 0.5f},
                                    glm::vec2(kBadgeOut, -kBadgeOut), glm::vec2(kBadge), false);
  app::ui::SolidImage(again, "Circle", app::ui::kCard);
  app::ui::Shadow(again, app::ui::kSoftShadow, {0.0f, -0.8f});
  again.AddComponent<platform::UIButton>().onClick = [self] {
    if (self) self->Replay();
  };
  GameObject& againDisc = app::ui::Rect(world, again, "Disc", app::ui::kCentre, {0.0f, 0.0f},
                                        glm::vec2(kBadge * 0.82f));
  app::ui::Image(againDisc, "Circle", kFrameGold);
  GameObject& againGlyph = app::ui::Rect(world, againDisc, "Icon", app::ui::kCentre, {0.4f, 0.0f},
                                         glm::vec2(kBadge * 0.42f));
  app::ui::Image(againGlyph, "Play", app::ui::kCard);
  block.ReplayButton = again;
  return root;
}

GameObject& BuildPixelCanvas(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("PixelCanvas", parent, false);
  auto& canvas = root.AddComponent<PixelCanvas>();
  GameObject& borderObject = world.CreateObject("CanvasBorder", &root.transform());
  // A flat sprite's up is world +z; the map camera's screen up is world -z, so the island turns
  // round for its shadow to fall toward the bottom of the screen.
  borderObject.transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
  auto& border = borderObject.AddComponent<platform::SpriteRenderer>();
  border.sprite = "Island";
  border.color = kCanvasIsland;
  border.size = {50.0f, 50.0f};  // set from the blocks when the canvas is built
  border.sortingOrder = -30;  // under a level's floor and ground, over the sea
  canvas.CanvasBorder = border;
  return root;
}

}  // namespace map_templates

void RegisterMapTemplates(World& world) {
  auto& templates = world.templates();
  templates.Register("PixelArtBlock", map_templates::BuildPixelArtBlock, /*storedActive=*/false);
  templates.Register("PixelCanvas", map_templates::BuildPixelCanvas, /*storedActive=*/false);
}
