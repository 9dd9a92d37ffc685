// PaperTile: the sheet takes its colour when it starts.
#include "level/paper_tile.h"

void PaperTile::Start() {
  ApplyColor();
}

void PaperTile::ApplyColor() {
  if (platform::MeshRenderer* sheet = PaperRenderer.get()) sheet->material(0).color = PaperColor;
  if (platform::MeshRenderer* still = TileStaticMesh.get()) still->material(0).color = PaperColor;
}
