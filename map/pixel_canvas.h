// PixelCanvas: one canvas of the map with its blocks, and the serialisable records that
// describe canvases and blocks in the map's data. (The canvas's behaviour comes with the map.)
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/game_manager.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/storage/json_record.h"

class PixelArtBlock;

class PixelCanvas : public platform::Behaviour {
 public:
  /// One block of a canvas.
  struct PixelArtBlockClass {
    glm::vec3 localPosition{0.0f};
    GameManager::Level Level;
    std::vector<PixelArtBlock*> CreatedConnected;  ///< run time only
    std::vector<std::string> SerializedConnectedId;
    TESSERA_JSON_RECORD(PixelArtBlockClass, localPosition, Level, CreatedConnected,
                        SerializedConnectedId)
  };

  /// One canvas.
  struct PixelCanvasClass {
    std::string CanvasId;
    glm::vec3 CanvasPosition{0.0f};
    std::vector<PixelArtBlockClass> PixelArtBlocks;
    std::vector<PixelArtBlock*> CreatedPixelArtBlocks;  ///< run time only
    TESSERA_JSON_RECORD(PixelCanvasClass, CanvasId, CanvasPosition, PixelArtBlocks,
                        CreatedPixelArtBlocks)
  };
};
