// The map's description: the built-in map file and the remote "RemoteCanvas" text, both read as
// a MapManager::CanvasCluster and checked whole before anything is built from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "map/map_manager.h"

class ArtDatabase;

/// The built-in map, assets/map.json: the same JSON as a "RemoteCanvas" text. Written by
/// tessera-map-generate from the pictures' play order (see assets/README.md for its layout).
std::string BuiltInMapPath();

/// Why a description cannot be built, or empty when it can. A description is refused whole when
/// it has no canvas, a canvas without blocks, no block of the start picture on canvas 0, a block
/// whose picture the database does not hold, one picture twice on a canvas, a position that is
/// not finite, or a link naming no block of its own canvas (links join blocks of one canvas).
/// A picture may stand on several canvases: completing it completes every one of its blocks,
/// which is how one canvas leads to the next.
std::string MapDescriptionProblem(const MapManager::CanvasCluster& cluster,
                                  const ArtDatabase& database, const std::string& startArtId);

/// Reads text as a description (through the JSON codec, with its nesting limit) and checks it.
/// On failure returns none and sets why.
std::optional<MapManager::CanvasCluster> ReadMapDescription(std::string_view text,
                                                            const ArtDatabase& database,
                                                            const std::string& startArtId,
                                                            std::string& why);

/// The built-in map, read and checked; none (with why set) when the file is missing or broken.
std::optional<MapManager::CanvasCluster> LoadBuiltInMap(const ArtDatabase& database,
                                                        const std::string& startArtId,
                                                        std::string& why);

/// The description to build the map from: the remote text when it is set and sound; otherwise
/// the built-in map. A remote text that is refused logs "Wront Remote Cluster Data: <why>"; an
/// empty one is silent. A broken built-in map is logged as an error and gives none.
std::optional<MapManager::CanvasCluster> ChooseMapDescription(std::string_view remoteText,
                                                              const ArtDatabase& database,
                                                              const std::string& startArtId);
