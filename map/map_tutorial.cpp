// MapTutorial: the stored state and the highlight's routine.
#include "map/map_tutorial.h"

#include "map/pixel_art_block.h"

void MapTutorial::Awake() {}

platform::Routine MapTutorial::StartMapTutorial(platform::Ref<PixelArtBlock>) { co_return; }
