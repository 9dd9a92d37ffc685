// ColorDirection: an arrow of the heads-up display that points from the character toward a
// colour's cluster (a colour arrow) or a recycler (a trash-can arrow).
#pragma once

#include "level/pixel_art.h"
#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class ColorDirection : public platform::Behaviour {
 public:
  PixelArt::ColorClass* connectedColorClass = nullptr;
  platform::Ref<platform::GameObject> Pos;
  platform::Ref<platform::GameObject> Direction;
  platform::Ref<platform::GameObject> Holder;
  bool isTrashCan = false;
  platform::Ref<platform::UIImage> BackgroundColor;  ///< tinted with the colour
  platform::Ref<platform::GameObject> Color;         ///< the colour look
  platform::Ref<platform::GameObject> Trash;         ///< the trash-can look

  /// Points a colour arrow at `colorGroups`.
  void AssignGroup(PixelArt::ColorGroups* colorGroups) { conntectedColorGroup = colorGroups; }

  /// Tint and look (colour or trash can).
  void OnEnable() override;
  /// Follows the target; hides itself when there is nothing left to point at.
  void Update() override;

 private:
  PixelArt::ColorGroups* conntectedColorGroup = nullptr;
  // Box around every cell the cluster had when the arrow last measured it.
  platform::Bounds clusterBox_;
  const PixelArt::ColorGroups* clusterBoxFor_ = nullptr;
  size_t clusterBoxCells_ = 0;
  friend class Backpack;
};
