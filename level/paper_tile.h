// PaperTile: one sheet of coloured paper. Carried in the backpack, flown onto a cell and left
// lying there as the painted look of the cell.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/animator.h"
#include "platform/render/render.h"

class PaperTile : public platform::Behaviour {
 public:
  /// Set before the sheet is activated: Start applies it to both renderers.
  platform::Color PaperColor{1.0f, 1.0f, 1.0f, 1.0f};
  platform::Ref<platform::MeshRenderer> PaperRenderer;   ///< the animated sheet's renderer
  platform::Ref<platform::Animator> Animator;            ///< "Roll" lays the sheet down
  platform::Ref<platform::MeshRenderer> TileStaticMesh;  ///< still mesh of the lying sheet
  platform::Ref<platform::GameObject> TileSkinnedMesh;   ///< animated sheet, shown while moving
  /// The template a level made the sheet from (PixelArt::TakeSheet); empty for other sheets.
  std::string madeFrom;

  void Start() override;
  /// Applies PaperColor to both renderers' material now.
  void ApplyColor();
};
