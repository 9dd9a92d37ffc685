// The sources of app/look/ (the level's meshes and look components), compiled into the app
// library with the rest of app/: the build collects one folder level only.
#include "app/look/blob_shadow.cpp"
#include "app/look/figure_animation.cpp"
#include "app/look/level_meshes.cpp"
#include "app/look/level_sheet.cpp"
#include "app/look/mesh_builder.cpp"
#include "app/look/spinner.cpp"
