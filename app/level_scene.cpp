// The level scene and its templates, composed in code with the values the level leaves to them.
#include "app/level_scene.h"

#include "app/level_interface.h"
#include "app/look/aid_views.h"
#include "app/look/badge_fade.h"
#include "app/look/blob_shadow.h"
#include "app/look/field_framing.h"
#include "app/look/figure_animation.h"
#include "app/look/level_meshes.h"
#include "app/look/level_sheet.h"
#include "app/look/spinner.h"
#include "app/look/stack_sway.h"
#include "app/look/world_canvas.h"
#include "app/map_overlays.h"
#include "app/map_scene.h"
#include "app/map_templates.h"
#include "app/persistent_interface.h"
#include "app/powerup_layout.h"
#include "app/rate_layout.h"
#include "app/shop_panel.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "level/art_database.h"
#include "level/color_complete.h"
#include "level/my_pictures.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/tutorial.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/matrix_blender.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/camera_brain.h"
#include "platform/render/mesh_library.h"
#include "platform/render/particles.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "player/backpack.h"
#include "player/backpack_color_ui.h"
#include "player/backpack_identicator.h"
#include "player/coin.h"
#include "player/color_direction.h"
#include "player/object_pooling_manager.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "player/recycler.h"
#include "services/kestav_ads_service.h"
#include "services/sdk_manager.h"
#include "stations/audio_manager.h"
#include "stations/foot_step.h"
#include "stations/settings.h"
#include "stations/trigger_stations.h"
#include "stations/upgrade_shop.h"

using platform::GameObject;
using platform::Transform;
using platform::World;

namespace app {
namespace {

GameObject& Child(World& world, GameObject& parent, const char* name, bool active = true) {
  return world.CreateObject(name, &parent.transform(), active);
}

// A sheet of paper: the animated sheet (shown while it moves) and the still one it settles into.
GameObject& BuildPaperTile(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("PaperTile", parent, false);
  auto& paper = root.AddComponent<PaperTile>();
  paper.Animator = root.AddComponent<platform::Animator>();
  GameObject& skinned = Child(world, root, "Skinned");
  auto& skinnedRenderer = skinned.AddComponent<platform::MeshRenderer>();
  skinnedRenderer.meshName = "Paper";
  skinned.AddComponent<LevelSheet>();
  GameObject& still = Child(world, root, "Static");
  auto& stillRenderer = still.AddComponent<platform::MeshRenderer>();
  stillRenderer.meshName = "PaperFlat";
  stillRenderer.SetEnabled(false);
  paper.PaperRenderer = skinnedRenderer;
  paper.TileSkinnedMesh = skinned;
  paper.TileStaticMesh = stillRenderer;
  return root;
}

// A point `distance` units from a floating interface toward the follow camera (labels sit in
// front of the interface's images so the images never cover them).
glm::vec3 TowardCamera(const glm::vec3& cameraOffset, float distance) {
  return glm::normalize(cameraOffset) * distance;
}

// An image of `size` canvas units centred at `offset` from its parent's centre.
platform::UIImage& CanvasImage(World& world, GameObject& parent, const char* name,
                               const char* sprite, const glm::vec2& size,
                               const platform::Color& color, const glm::vec2& offset = {0, 0}) {
  GameObject& object = Child(world, parent, name);
  auto& rect = object.AddComponent<platform::RectTransform>();
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(offset);
  auto& image = object.AddComponent<platform::UIImage>();
  image.sprite = sprite;
  image.color = color;
  image.raycastTarget = false;
  return image;
}

// A station's trigger volume: `side` units square on the floor, two units high.
void FloorTrigger(GameObject& object, float side) {
  auto& volume = object.AddComponent<platform::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {side, 2.0f, side};
  volume.center = {0.0f, 1.0f, 0.0f};
}

constexpr platform::Color kLabelInk{0.16f, 0.17f, 0.22f, 1.0f};
constexpr int kPaperPopCapacity = 96;

// A colour's printer: body with the colour on its second material, number, percentage, radial
// fill, lock and completion markers, and the two points of a paper's flight.
GameObject& BuildPrinter(World& world, Transform* parent, const glm::vec3& cameraOffset) {
  GameObject& root = world.CreateObject("Printer", parent, false);
  auto& printer = root.AddComponent<Printer>();
  GameObject& body = Child(world, root, "Body");
  auto& bodyRenderer = body.AddComponent<platform::MeshRenderer>();
  bodyRenderer.meshName = "Printer";
  bodyRenderer.materials = {platform::Material{"Standard", {0.95f, 0.95f, 0.97f, 1.0f}},
                            platform::Material{"Standard", platform::kWhite}};
  printer.PrinterColor = bodyRenderer;
  GameObject& move = Child(world, root, "PrinterMove");
  move.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
  printer.PrinterMove = move;
  GameObject& exit = Child(world, root, "PrinterExit");
  exit.transform().SetLocalPosition({0.0f, 1.2f, -0.8f});
  printer.PrinterExit = exit;
  // The floating interface: UI grows while the player is inside (at scale 1 it is the resting
  // size); its canvas holds the radial fill and the markers, the labels float in front.
  // The floating interface, low over the printer's front so it does not hide the character
  // standing behind it: UI grows while the player is inside (scale 1 is the resting size); its
  // canvas holds the radial fill and the markers, the labels float just in front.
  GameObject& ui = Child(world, root, "UI");
  ui.transform().SetLocalPosition({0.0f, 1.8f, 0.7f});
  printer.UI = ui;
  GameObject& canvas = WorldCanvas(world, ui, FacingFollowCamera(cameraOffset));
  GameObject& unlocked = Child(world, canvas, "Unlocked");
  unlocked.AddComponent<platform::RectTransform>().SetSizeDelta({200.0f, 200.0f});
  CanvasImage(world, unlocked, "Disc", "Circle", {104.0f, 104.0f}, {1.0f, 1.0f, 1.0f, 0.9f});
  printer.Unlocked = unlocked;
  GameObject& locked = Child(world, canvas, "Locked", false);
  locked.AddComponent<platform::RectTransform>().SetSizeDelta({200.0f, 200.0f});
  CanvasImage(world, locked, "Dim", "Circle", {104.0f, 104.0f}, {0.74f, 0.76f, 0.80f, 0.92f});
  printer.Locked = locked;
  CanvasImage(world, canvas, "Track", "Ring", {122.0f, 122.0f}, {0.0f, 0.0f, 0.0f, 0.12f});
  auto& fillImage =
      CanvasImage(world, canvas, "Clockwise", "Ring", {122.0f, 122.0f}, platform::kWhite);
  fillImage.fillMethod = platform::UIImage::FillMethod::Radial360;
  fillImage.fillAmount = 0.0f;
  printer.Clockwise = fillImage;
  // Badges on the ring's upper left: a green tick once complete, a padlock while locked.
  GameObject& completed = Child(world, canvas, "Completed", false);
  completed.AddComponent<platform::RectTransform>().SetSizeDelta({200.0f, 200.0f});
  CanvasImage(world, completed, "Badge", "Circle", {50.0f, 50.0f}, {0.22f, 0.75f, 0.38f, 1.0f},
              {-46.0f, 46.0f});
  CanvasImage(world, completed, "Check", "Check", {32.0f, 32.0f}, platform::kWhite,
              {-46.0f, 46.0f});
  printer.Completed = completed;
  // The colour's symbol on the ring's upper right, for telling colours apart by shape; made when
  // the player first switches symbols on.
  auto& symbol = canvas.AddComponent<SymbolBadge>();
  symbol.make = [](SymbolBadge& badge) {
    platform::World& world = badge.world();
    GameObject& canvas = badge.gameObject();
    badge.Badge = CanvasImage(world, canvas, "SymbolBadge", "Circle", {50.0f, 50.0f},
                              platform::kWhite, {46.0f, 46.0f});
    return &CanvasImage(world, canvas, "Symbol", "", {34.0f, 34.0f}, kLabelInk, {46.0f, 46.0f});
  };
  symbol.number = [owner = platform::Ref<Printer>(printer)] {
    return owner && owner->ColorClass ? owner->ColorClass->id : -1;
  };
  GameObject& lockBadge = Child(world, locked, "LockBadge");
  lockBadge.AddComponent<platform::RectTransform>().SetSizeDelta({200.0f, 200.0f});
  CanvasImage(world, lockBadge, "Badge", "Circle", {50.0f, 50.0f}, {0.16f, 0.17f, 0.22f, 1.0f},
              {-46.0f, 46.0f});
  CanvasImage(world, lockBadge, "Lock", "Lock", {30.0f, 30.0f}, platform::kWhite, {-46.0f, 46.0f});
  GameObject& id = Child(world, ui, "Id");
  id.transform().SetLocalPosition(glm::vec3(0.0f, 0.13f, 0.0f) + TowardCamera(cameraOffset, 0.15f));
  auto& idText = id.AddComponent<platform::TextLabel>();
  idText.fontSize = 0.66f;
  idText.color = kLabelInk;
  printer.Id = idText;
  GameObject& percent = Child(world, ui, "Percentage");
  percent.transform().SetLocalPosition(glm::vec3(0.0f, -0.78f, 0.0f) +
                                       TowardCamera(cameraOffset, 0.2f));
  auto& percentText = percent.AddComponent<platform::TextLabel>();
  percentText.fontSize = 0.3f;
  percentText.color = kLabelInk;
  printer.PercantageText = percentText;
  // The character standing in the printer is under the badge: the badge fades meanwhile.
  auto& fade = ui.AddComponent<BadgeFade>();
  fade.Group = canvas.AddComponent<platform::CanvasGroup>();
  fade.Labels = {idText, percentText};
  fade.inside = [owner = platform::Ref<Printer>(printer)] { return owner && owner->infield; };
  BlobShadow::AddTo(world, root, 2.6f);
  root.AddComponent<platform::Outline>().SetEnabled(false);  // the tutorial's highlight
  FloorTrigger(root, 2.2f);
  return root;
}

// The painting level: the PixelArt itself, its centre marker, and its camera fitter with the
// overview virtual camera that looks straight down on the picture.
GameObject& BuildPixelArt(World& world, Transform* parent, int printerRow) {
  GameObject& root = world.CreateObject("PixelArt", parent, false);
  root.SetTag("Tile");
  auto& art = root.AddComponent<PixelArt>();
  art.PrinterRow = printerRow;
  // The floor's cells as one trigger grid; construction gives it the picture's size.
  auto& cells = root.AddComponent<platform::CellGridTrigger>();
  cells.cellHeight = 1.0f;
  // The floor's cells as one drawn layer; construction sizes it and keeps it in step.
  root.AddComponent<platform::CellFloor>().cellSize = 1.0f;
  root.AddComponent<FloorAids>();  // the colour symbols and large numbers
  art.centerp = Child(world, root, "centerp");
  GameObject& fitter = Child(world, root, "CameraFit");
  // Looking down, with the picture's up (−z) at the top of the screen and its right (−x) right.
  fitter.transform().SetEulerAngles({90.0f, 180.0f, 0.0f});
  auto& fit = fitter.AddComponent<CameraFit>();
  fitter.AddComponent<MatrixBlender>();
  auto& overview = fitter.AddComponent<platform::VirtualCamera>();
  overview.priority = 20;
  overview.SetEnabled(false);
  fit.Camera = overview;
  art.OrthoCamera = fit;
  // The landing pops of every sheet, from one pool: at twenty sheets a second of six specks
  // living up to half a second, about sixty are alive at once.
  GameObject& popObject = Child(world, root, "PaperPop");
  auto& pop = popObject.AddComponent<platform::ParticleSystem>();
  pop.SetCapacity(kPaperPopCapacity);
  pop.sprite = "Circle";
  pop.velocity = {0.0f, 3.4f, 0.0f};
  pop.velocitySpread = {1.6f, 0.9f, 1.6f};
  pop.emitExtent = {0.25f, 0.0f, 0.25f};
  pop.gravity = {0.0f, -14.0f, 0.0f};
  pop.drag = 1.5f;
  pop.lifetimeMin = 0.3f;
  pop.lifetimeMax = 0.5f;
  pop.sizeStart = 0.32f;
  pop.sizeEnd = 0.08f;
  pop.fadeOut = 0.4f;
  art.PaperPop = pop;
  return root;
}

// A coin: a body that falls and bounces on the floor, and its visual child. It has no collider:
// it touches only the floor, and it must not enter cells, printers or recyclers.
GameObject& BuildCoin(World& world, Transform* parent) {
  GameObject& root = world.CreateObject("Coin", parent, false);
  auto& coin = root.AddComponent<Coin>();
  auto& body = root.AddComponent<platform::Rigidbody>();
  coin.Rigidbody = body;
  GameObject& mesh = Child(world, root, "CoinMesh");
  // The visual spins on a child: CoinMesh's own placement belongs to the coin's flight.
  GameObject& spin = Child(world, mesh, "Spin");
  spin.AddComponent<platform::MeshRenderer>().meshName = "Coin";
  spin.AddComponent<Spinner>().degreesPerSecond = 220.0f;
  spin.transform().SetLocalPosition({0.0f, 0.3f, 0.0f});  // standing on its edge
  coin.CoinMesh = mesh;
  BlobShadow::AddTo(world, root, 0.6f).fadeHeight = 1.5f;
  return root;
}

// A recycler: a bin whose trigger volume takes the carried paper, with its floating interface.
GameObject& BuildRecycler(World& world, GameObject& parent, const char* name,
                          const glm::vec3& position, const glm::vec3& cameraOffset) {
  GameObject& root = Child(world, parent, name, false);
  root.transform().SetPosition(position);
  auto& recycler = root.AddComponent<Recycler>();
  recycler.collectTimer = 0.1f;
  FloorTrigger(root, 2.5f);
  GameObject& bin = Child(world, root, "Bin");
  bin.AddComponent<platform::MeshRenderer>().meshName = "Recycler";
  // A floating trash icon on a disc, growing while the player is inside (UI's scale); above
  // the bin's far side, so it does not hide the character standing in the bin.
  GameObject& ui = Child(world, root, "UI");
  ui.transform().SetLocalPosition({0.0f, 2.5f, -0.6f});
  recycler.UI = ui;
  GameObject& canvas = WorldCanvas(world, ui, FacingFollowCamera(cameraOffset));
  CanvasImage(world, canvas, "Disc", "Circle", {96.0f, 96.0f}, {1.0f, 1.0f, 1.0f, 0.9f});
  CanvasImage(world, canvas, "Trash", "Trash", {60.0f, 60.0f}, {0.20f, 0.56f, 0.32f, 1.0f});
  auto& fade = ui.AddComponent<BadgeFade>();
  fade.Group = canvas.AddComponent<platform::CanvasGroup>();
  fade.inside = [owner = platform::Ref<Recycler>(recycler)] { return owner && owner->infield; };
  BlobShadow::AddTo(world, root, 2.3f);
  root.AddComponent<platform::Outline>().SetEnabled(false);  // the tutorial's highlight
  root.SetActive(true);
  return root;
}

// The upgrade shop's station: a kiosk on a pad whose volume opens the shop after the player has
// stood in it for a second, with its floating sign (the countdown's ring around the upgrade
// arrow, a coin badge while something can be bought). Its menu is set once the interface is up;
// the level places it beside its printers.
GameObject& BuildUpgradeStation(World& world, GameObject& parent, const glm::vec3& cameraOffset) {
  constexpr platform::Color kViolet{0.46f, 0.36f, 0.92f, 1.0f};
  GameObject& root = Child(world, parent, "UpgradeStation", false);
  auto& station = root.AddComponent<OpenUIPlace>();
  station.CountdownToOpen = 1.0f;
  FloorTrigger(root, 2.2f);
  Child(world, root, "Stand").AddComponent<platform::MeshRenderer>().meshName = "UpgradeStation";
  // The sign floats over the kiosk's far side, clear of the character standing on the pad.
  GameObject& ui = Child(world, root, "UI");
  ui.transform().SetLocalPosition({0.0f, 2.6f, -1.0f});
  station.UI = ui;
  GameObject& canvas = WorldCanvas(world, ui, FacingFollowCamera(cameraOffset));
  CanvasImage(world, canvas, "Disc", "Circle", {84.0f, 84.0f}, {1.0f, 1.0f, 1.0f, 0.92f});
  CanvasImage(world, canvas, "Track", "Ring", {100.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 0.12f});
  auto& filler = CanvasImage(world, canvas, "Countdown", "Ring", {100.0f, 100.0f}, kViolet);
  filler.fillMethod = platform::UIImage::FillMethod::Radial360;
  filler.fillAmount = 0.0f;
  station.CountdownFiller = filler;
  CanvasImage(world, canvas, "Icon", "Upgrade", {50.0f, 50.0f}, kViolet);
  GameObject& news = Child(world, canvas, "New", false);
  news.AddComponent<platform::RectTransform>().SetSizeDelta({200.0f, 200.0f});
  CanvasImage(world, news, "Badge", "Coin", {44.0f, 44.0f}, platform::kWhite, {36.0f, 36.0f});
  platform::DoScale(news.transform(), 1.12f, 0.45f)
      .SetEase(platform::Ease::InOutSine)
      .SetLoops(-1, platform::LoopType::Yoyo);
  station.New = news;
  BlobShadow::AddTo(world, root, 2.4f);
  root.SetActive(true);
  return root;
}

constexpr float kFollowFieldOfView = 60.0f;

// A part of the character: its own object, so it can swing, drawing one mesh.
GameObject& FigurePart(World& world, GameObject& parent, const char* name, const char* mesh,
                       const glm::vec3& at) {
  GameObject& part = Child(world, parent, name);
  part.transform().SetLocalPosition(at);
  part.AddComponent<platform::MeshRenderer>().meshName = mesh;
  return part;
}

// The first picture's guide: hidden until the level starts it, riding with the character (the
// player's root does not turn), with its arrow lying just above the floor.
void BuildTutorial(World& world, GameObject& player, GameManager& gm) {
  GameObject& root = Child(world, player, "Tutorial", false);
  auto& tutorial = root.AddComponent<Tutorial>();
  GameObject& arrow = Child(world, root, "Arrow", false);
  arrow.transform().SetLocalPosition({0.0f, 0.05f, 0.0f});
  auto& arrowRenderer = arrow.AddComponent<platform::MeshRenderer>();
  arrowRenderer.meshName = "Arrow";
  arrowRenderer.castShadow = false;
  tutorial.arrowTranform = arrow;
  tutorial.arrow = arrowRenderer;
  gm.Tutorial = tutorial;
}

GameManager::Upgrade PlainUpgrade(const char* name, int defaultValue, int maxValue, int maxLevel) {
  GameManager::Upgrade upgrade;
  upgrade.UpgradeName = name;
  upgrade.DefaultValue = defaultValue;
  upgrade.MaxValue = maxValue;
  upgrade.MaxLevel = maxLevel;
  upgrade.StartCost = 100;
  return upgrade;
}

}  // namespace

// The character under the player's Figure (which turns to the running direction, facing +z):
// a round body with head, arms, legs and the backpack frame, animated from the Animator.
void BuildFigure(World& world, GameObject& figure, platform::Animator& animator) {
  auto& animation = figure.AddComponent<FigureAnimation>();
  animation.Animator = animator;
  GameObject& rig = Child(world, figure, "Rig");
  animation.Rig = rig;
  FigurePart(world, rig, "Body", kFigureBodyMesh, {0.0f, 0.0f, 0.0f});
  FigurePart(world, rig, "Head", kFigureHeadMesh, {0.0f, 1.36f, 0.02f});
  animation.LeftArm = FigurePart(world, rig, "LeftArm", kFigureArmMesh, {0.37f, 1.02f, 0.0f});
  animation.RightArm = FigurePart(world, rig, "RightArm", kFigureArmMesh, {-0.37f, 1.02f, 0.0f});
  FigurePart(world, rig, "Pack", kFigurePackMesh, {0.0f, 0.95f, -0.36f});
  animation.LeftLeg = FigurePart(world, figure, "LeftLeg", kFigureLegMesh, {0.15f, 0.5f, 0.0f});
  animation.RightLeg = FigurePart(world, figure, "RightLeg", kFigureLegMesh, {-0.15f, 0.5f, 0.0f});
}

namespace {

// A list the game reads from its assets' config folder; empty, with an error line naming `what`,
// when the file is missing or cannot be read.
template <class T>
std::optional<std::vector<T>> ReadConfigList(const std::string& path, const std::string& what) {
  if (auto text = platform::files::ReadAllText(path)) {
    try {
      return platform::FromJson<std::vector<T>>(*text);
    } catch (const platform::JsonError& error) {
      platform::LogError(what + " " + path + " cannot be read: " + error.what());
    }
  } else {
    platform::LogError(what + " " + path + " is missing");
  }
  return std::nullopt;
}

}  // namespace

std::vector<GameManager::Upgrade> LoadUpgradeTable(const std::string& path) {
  if (auto table = ReadConfigList<GameManager::Upgrade>(path, "Upgrade table")) return *table;
  return {PlainUpgrade("Speed", 6, 11, 10), PlainUpgrade("Stack Size", 12, 80, 10),
          PlainUpgrade("Zoom Out", 0, 1, 1)};
}

std::vector<PowerupManager::PowerupClass> LoadPowerupCatalogue(const std::string& path) {
  return ReadConfigList<PowerupManager::PowerupClass>(path, "Powerup catalogue")
      .value_or(std::vector<PowerupManager::PowerupClass>{});
}

void RegisterLevelTemplates(World& world, const LevelLayout& layout) {
  if (!platform::MeshLibrary::Get().Find("Printer")) RegisterLevelMeshes();  // once a process
  auto& templates = world.templates();
  // Copies come out inactive: their colour is set before they wake.
  templates.Register("PaperTile", BuildPaperTile, /*storedActive=*/false);
  const glm::vec3 cameraOffset = layout.cameraOffset;
  templates.Register(
      "Printer",
      [cameraOffset](World& w, Transform* parent) -> GameObject& {
        return BuildPrinter(w, parent, cameraOffset);
      },
      /*storedActive=*/false);
  templates.Register("Coin", BuildCoin, /*storedActive=*/false);
  RegisterPowerupTemplates(world, cameraOffset);
  RegisterInterfaceTemplates(world);
  const int printerRow = layout.printerRow;
  templates.Register(
      "PixelArt",
      [printerRow](World& w, Transform* parent) -> GameObject& {
        return BuildPixelArt(w, parent, printerRow);
      },
      /*storedActive=*/false);
}

void BuildLevelScene(World& world, const LevelLayout& layout) {
  GameObject& scene = world.CreateObject("Level");
  GameObject& managerObject = Child(world, scene, "GameManager");
  // Fields are set before the manager wakes, as a scene would have them.
  managerObject.SetActive(false);
  auto& gm = managerObject.AddComponent<GameManager>();
  gm.GameScene = scene;

  GameObject& artCenter = Child(world, scene, "ArtCenter");
  artCenter.transform().SetPosition(layout.artCenter);
  gm.ArtCenter = artCenter;
  GameObject& printers = Child(world, scene, "PrintersPos");
  printers.transform().SetPosition(layout.printersPos);
  gm.PrintersPos = printers;
  gm.Recycler1 = BuildRecycler(world, scene, "Recycler1", layout.recycler1, layout.cameraOffset);
  gm.Recycler2 = BuildRecycler(world, scene, "Recycler2", layout.recycler2, layout.cameraOffset);
  GameObject& shopStation = BuildUpgradeStation(world, scene, layout.cameraOffset);
  gm.UpgradeStation = shopStation;
  BuildPowerupPoints(world, scene, gm);
  GameObject& bound = Child(world, scene, "MapBoundCollider");
  // A unit box of 1/52: the level scales it to its bounds plus a margin of about a unit.
  auto& boundBox = bound.AddComponent<platform::BoxCollider>();
  boundBox.containment = true;
  boundBox.size = glm::vec3(1.0f / 52.0f);
  gm.MapBoundCollider = bound;
  GameObject& floor = Child(world, scene, "Floor");
  auto& floorSprite = floor.AddComponent<platform::SpriteRenderer>();
  floorSprite.sprite = "Floor";
  floorSprite.sortingOrder = -10;
  floorSprite.color = {0.80f, 0.87f, 0.95f, 1.0f};  // a soft blue around the light cells
  gm.BoundrySprite = floorSprite;
  // The ground beyond the playing field, far enough that the view never runs off its edge.
  GameObject& ground = Child(world, scene, "Ground");
  auto& groundSprite = ground.AddComponent<platform::SpriteRenderer>();
  groundSprite.size = {400.0f, 400.0f};
  groundSprite.sortingOrder = -20;
  groundSprite.color = {0.82f, 0.91f, 0.85f, 1.0f};  // a pale mint under the blue field
  gm.upgrades = LoadUpgradeTable(platform::AssetsFolder() + "/config/upgrades.json");

  GameObject& player = Child(world, scene, "Player");
  player.SetTag("Player");
  player.transform().SetPosition(layout.playerStart);
  auto& capsule = player.AddComponent<platform::CharacterController>();
  capsule.radius = 0.35f;
  capsule.height = 1.6f;
  capsule.center = {0.0f, 0.8f, 0.0f};
  auto& controller = player.AddComponent<PlayerController>();
  GameObject& figure = Child(world, player, "Figure");
  controller.Animator = figure.AddComponent<platform::Animator>();
  auto& steps = figure.AddComponent<FootStep>();
  steps.LeftSource = figure.AddComponent<platform::AudioSource>();
  steps.RightSOurce = figure.AddComponent<platform::AudioSource>();
  steps.Left = platform::AudioClip::Synthesize("step");
  steps.Right =
      platform::AudioClip::Synthesize("step2");  // the right foot sounds a little brighter
  BuildFigure(world, figure, *controller.Animator);
  // The stack stands on the backpack's shelf behind the character, its sheets at a little over
  // half size so the stack reads as a pile carried on the back.
  GameObject& pack = Child(world, figure, "Backpack");
  pack.transform().SetLocalPosition({0.0f, 0.72f, -0.7f});
  pack.transform().SetLocalScale(glm::vec3(0.55f));
  controller.Backpack = pack.AddComponent<Backpack>();
  pack.AddComponent<StackSway>().backpack = controller.Backpack;
  app::BlobShadow::AddTo(world, player, 1.1f);
  // The follow camera looks a little ahead of the character, up the picture (−z).
  GameObject& lookAhead = Child(world, player, "CameraTarget");
  lookAhead.transform().SetLocalPosition({0.0f, 0.0f, -2.5f});
  gm.PlayerController = controller;
  BuildTutorial(world, player, gm);

  // The perspective view: behind and above the character, below the overview camera (20). It
  // watches the look-ahead point held on the playing field, from a distance at which the
  // picture's width fits, at a fixed tilt.
  GameObject& followObject = Child(world, scene, "FollowCamera");
  auto& follow = followObject.AddComponent<platform::VirtualCamera>();
  follow.priority = 10;
  follow.fieldOfView = kFollowFieldOfView;
  follow.followOffset = layout.cameraOffset;
  GameObject& framed = Child(world, scene, "FramedTarget");
  framed.transform().SetPosition(lookAhead.transform().position());
  auto& framing = framed.AddComponent<FieldFraming>();
  framing.Target = &lookAhead;
  framing.Character = &player;
  framing.Camera = follow;
  framing.offsetDirection = layout.cameraOffset;
  follow.follow = &framed;

  GameObject& audio = Child(world, scene, "AudioManager", false);
  auto& sounds = audio.AddComponent<AudioManager>();
  sounds.AudioSource = audio.AddComponent<platform::AudioSource>();
  sounds.PaperSound = platform::AudioClip::Synthesize("pop");
  auto& coinSource = audio.AddComponent<platform::AudioSource>();
  coinSource.clip = platform::AudioClip::Synthesize("coin");
  sounds.CollectCoin = coinSource;
  auto& trashSource = audio.AddComponent<platform::AudioSource>();
  trashSource.clip = platform::AudioClip::Synthesize("trash");
  sounds.CleanTrash = trashSource;
  audio.SetActive(true);

  GameObject& pool = Child(world, scene, "ObjectPoolingManager", false);
  pool.AddComponent<ObjectPoolingManager>().templateEntries = {{"Coin", 40}};
  pool.SetActive(true);

  BuildLevelInterface(world);
  shopStation.GetComponent<OpenUIPlace>()->TargetUI =
      world.FindObjectOfType<UpgradeContainer>(/*includeInactive=*/true);
  managerObject.SetActive(true);
}

void BuildMapScene(World& world, MapContent content) {
  GameObject& database = world.CreateObject("ArtDatabase");
  auto& art = database.AddComponent<ArtDatabase>();
  if (ArtDatabase::instance.get() == &art) {  // a later copy removes itself and loads nothing
    art.LoadCatalogue(platform::AssetsFolder() + "/pictures/pictures.json");
    my_pictures::LoadInto(art);  // after the built-in ones: the first picture stays first
  }
  world.CreateObject("SDKManager").AddComponent<SDKManager>();
  world.CreateObject("KestavAdsService").AddComponent<KestavAdsService>();
  world.CreateObject("Settings").AddComponent<Settings>();
  // The powerups' manager lives for the run; its catalogue is set before it wakes.
  GameObject& powerups = world.CreateObject("PowerupManager", nullptr, false);
  powerups.AddComponent<PowerupManager>().Powerups =
      LoadPowerupCatalogue(platform::AssetsFolder() + "/config/powerups.json");
  powerups.SetActive(true);
  if (!platform::Camera::Main(world)) BuildMainCamera(world);
  BuildPersistentInterface(world);
  if (content == MapContent::Full) BuildRateScreen(world);
  GameObject& map = world.CreateObject("MapManager", nullptr, false);
  auto& manager = map.AddComponent<MapManager>();
  if (ArtDatabase::instance && !ArtDatabase::instance->PixelArtImages.empty())
    manager.StartLevel = ArtDatabase::instance->PixelArtImages.front().get();
  manager.BuildMap = content == MapContent::Full;
  if (content == MapContent::Full) {
    BuildMapObjects(world, map, manager);
    BuildMapTutorial(world, map, manager);
  }
  map.SetActive(true);
}

void RegisterScenes(World& world, const LevelLayout& layout, MapContent content) {
  RegisterLevelTemplates(world, layout);
  if (content == MapContent::Full) RegisterMapTemplates(world);
  RegisterMapOverlayTemplates(world);
  world.scenes().Register(kMapScene, [content](World& w) { BuildMapScene(w, content); });
  world.scenes().Register(kLevelScene, [layout](World& w) { BuildLevelScene(w, layout); });
}

}  // namespace app
