// The level's meshes, made in code: printer, recycler, coin, paper sheets, the tutorial arrow, the
// upgrade shop's kiosk and the character's parts, registered by name in the process-wide mesh
// library.
#pragma once

namespace app {

/// Mesh names of the character's parts (each part is its own object, so it can swing).
inline constexpr const char* kFigureBodyMesh = "FigureBody";
inline constexpr const char* kFigureHeadMesh = "FigureHead";
inline constexpr const char* kFigureArmMesh = "FigureArm";  ///< hangs down from its origin
inline constexpr const char* kFigureLegMesh = "FigureLeg";  ///< hangs down from its origin
inline constexpr const char* kFigurePackMesh = "FigurePack";

/// Registers (or replaces) every mesh the level names: "Paper", "PaperFlat", "Printer",
/// "Recycler", "Coin", "Arrow", "UpgradeStation" and the figure's parts. Cheap enough to call once
/// per process at start-up; calling again rebuilds the same meshes.
void RegisterLevelMeshes();

}  // namespace app
