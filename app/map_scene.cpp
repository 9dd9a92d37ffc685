// The map scene's camera, rig, marker, interface and sea, composed in code.
#include "app/map_scene.h"

#include "app/level_scene.h"
#include "app/my_pictures_ui.h"
#include "app/ui_kit.h"

#include "map/map_manager.h"
#include "map/pan_zoom.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/camera_brain.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using platform::GameObject;
using platform::World;

namespace app {
namespace {

// The rig looks straight down, the map's far side (-z) at the top of the screen, as the level's
// overview does: a block's preview and its level's picture read the same way.
constexpr glm::vec3 kLookingDown{90.0f, 180.0f, 0.0f};
constexpr float kMapFieldOfView = 60.0f;
// Above the level's follow (10) and overview (20) cameras: while it is live, the map is shown.
constexpr int kMapCameraPriority = 30;
constexpr float kMarkerScale = 2.6f;
constexpr platform::Color kSea{0.58f, 0.80f, 0.88f, 1.0f};

void BuildRig(World& world, GameObject& mapObject, MapManager& manager) {
  GameObject& rig = world.CreateObject("PanZoom", &mapObject.transform());
  rig.transform().SetPosition({0.0f, 60.0f, 0.0f});
  auto& panZoom = rig.AddComponent<PanZoom>();
  // Framing one block asks for 2 x its width + 25: from the smallest picture to a whole canvas.
  panZoom.SetZoomLimits(20.0f, 250.0f);
  GameObject& cameraObject = world.CreateObject("MapCamera", &rig.transform());
  cameraObject.transform().SetEulerAngles(kLookingDown);
  auto& camera = cameraObject.AddComponent<platform::VirtualCamera>();
  camera.priority = kMapCameraPriority;
  camera.fieldOfView = kMapFieldOfView;
  panZoom.VirtualCamera = camera;
  manager.PanZoom = panZoom;
}

void BuildMarker(World& world, GameObject& mapObject, MapManager& manager) {
  GameObject& marker = world.CreateObject("PlayerIdenticator", &mapObject.transform());
  marker.transform().SetLocalScale(glm::vec3(kMarkerScale));
  // Facing the bottom of the screen (+z), toward the player.
  auto& animator = marker.AddComponent<platform::Animator>();
  BuildFigure(world, marker, animator);
  manager.PlayerIdenticator = animator;
}

// The map's interface: the button back into the painting left unfinished.
void BuildMapInterface(World& world, MapManager& manager) {
  // Beside the map's object, not under it: the map moves under a level, its interface must not.
  GameObject& root = world.CreateObject("InMapUI");
  world.DontDestroyOnLoad(root);
  ui::ScreenCanvas(root, 5);
  platform::Ref<MapManager> map(manager);
  GameObject& button =
      ui::RoundButton(world, root, "ReturnPaintingButton", "Play", ui::kBottom,
                      {0.0f, 150.0f}, 150.0f, false,
                      [map] {
                        if (map && !map->LockInteract) map->ContinePlay();
                      },
                      ui::kRewardGreen, platform::kWhite)
          .gameObject();
  GameObject& label = ui::Rect(world, button, "Label", ui::kBottom, {0.5f, 1.0f},
                               {0.0f, -14.0f}, {320.0f, 50.0f}, true);
  ui::Text(label, "Continue painting", 34.0f, ui::kSlate);
  manager.ReturnPaintingButton = button;
  manager.InMapUI = root;
  BuildMyPicturesInterface(world, root, manager);
}

}  // namespace

GameObject& BuildMainCamera(World& world) {
  GameObject& camera = world.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.transform().SetPosition({0.0f, 60.0f, 0.0f});
  camera.transform().SetEulerAngles(kLookingDown);
  camera.AddComponent<platform::Camera>().fieldOfView = kMapFieldOfView;
  camera.AddComponent<platform::CameraBrain>();
  world.DontDestroyOnLoad(camera);
  return camera;
}

void BuildMapObjects(World& world, GameObject& mapObject, MapManager& manager) {
  GameObject& sea = world.CreateObject("Sea", &mapObject.transform());
  auto& seaSprite = sea.AddComponent<platform::SpriteRenderer>();
  seaSprite.size = {6000.0f, 6000.0f};
  seaSprite.sortingOrder = -40;  // under the canvases' islands and under a level's ground
  seaSprite.color = kSea;
  BuildRig(world, mapObject, manager);
  BuildMarker(world, mapObject, manager);
  BuildMapInterface(world, manager);
}

}  // namespace app
