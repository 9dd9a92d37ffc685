// PixelArtBlock: one picture's block on the map. (Its behaviour comes with the map.)
#pragma once

#include "platform/core/routine.h"

class PixelArtBlock : public platform::Behaviour {};
