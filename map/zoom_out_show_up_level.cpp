// ZoomOutShowUpLevel: the remote threshold and the one-time reveal of the zoom-out button.
#include "map/zoom_out_show_up_level.h"

#include "map/map_manager.h"
#include "services/remote_settings.h"

void ZoomOutShowUpLevel::OnEnable() {
  ShowUpLevel = remote::Read(remote::kZoomOutButtonShowLevel);
}

void ZoomOutShowUpLevel::Update() {
  if (!MapManager::instance || MapManager::instance->CompletedLevelCount() < ShowUpLevel) return;
  if (ZoomOutButton) ZoomOutButton->SetActive(true);
  SetEnabled(false);
}
