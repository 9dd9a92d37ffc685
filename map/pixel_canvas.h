// PixelCanvas: one canvas of the map with its blocks, and the serialisable records that
// describe canvases and blocks in the map's data.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/game_manager.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/storage/json_record.h"

class PixelArtBlock;

class PixelCanvas : public platform::Behaviour {
 public:
  /// The frame around the canvas: centred on CanvasBounds and sized to it plus a margin.
  platform::Ref<platform::SpriteRenderer> CanvasBorder;
  /// One block of a canvas.
  struct PixelArtBlockClass {
    glm::vec3 localPosition{0.0f};
    GameManager::Level Level;
    /// Run time only: the blocks linked to this one (a block lives as long as the map).
    std::vector<platform::Ref<PixelArtBlock>> CreatedConnected;
    std::vector<std::string> SerializedConnectedId;
    TESSERA_JSON_RECORD(PixelArtBlockClass, localPosition, Level, CreatedConnected,
                        SerializedConnectedId)
  };

  /// One canvas.
  struct PixelCanvasClass {
    std::string CanvasId;
    glm::vec3 CanvasPosition{0.0f};
    std::vector<PixelArtBlockClass> PixelArtBlocks;
    std::vector<platform::Ref<PixelArtBlock>> CreatedPixelArtBlocks;  ///< run time only
    TESSERA_JSON_RECORD(PixelCanvasClass, CanvasId, CanvasPosition, PixelArtBlocks,
                        CreatedPixelArtBlocks)
  };

  PixelCanvasClass Data;
  /// Grows to enclose the preview rectangles of the canvas's blocks (world space).
  platform::Bounds CanvasBounds;

  void Init() {}
};
