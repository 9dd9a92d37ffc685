// Reading and checking the map's description, and the choice between the remote text and the
// built-in map.
#include "map/map_description.h"

#include <cmath>
#include <set>

#include "level/art_database.h"
#include "platform/core/log.h"
#include "platform/image/picture_source.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace {

// One infinite or NaN coordinate is enough to refuse the whole vector.
bool IsFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string CanvasName(size_t index) {
  return "canvas " + std::to_string(index);
}

// The id comes from the description's text, which may be remote, so it is put in printable form
// before it reaches a message or the log. Canvases are counted from 0.
std::string BlockName(size_t canvas, const PixelCanvas::PixelArtBlockClass& block) {
  return CanvasName(canvas) + " block '" +
         platform::PrintablePictureId(block.Level.PixelArtSerilizedId) + "'";
}

// The problem of one canvas's blocks taken alone, or empty.
std::string CanvasProblem(size_t index, const PixelCanvas::PixelCanvasClass& canvas,
                          const ArtDatabase& database) {
  // Checks stop at the first problem, so one message names one cause even when the canvas has
  // several.
  if (!IsFinite(canvas.CanvasPosition))
    return CanvasName(index) + " has a position that is not finite";
  if (canvas.PixelArtBlocks.empty()) return CanvasName(index) + " holds no block";
  std::set<std::string> ids;
  for (const PixelCanvas::PixelArtBlockClass& block : canvas.PixelArtBlocks) {
    const std::string& id = block.Level.PixelArtSerilizedId;
    if (!database.GetPixelArtObject(id))
      return BlockName(index, block) + " names a picture the game does not have";
    // The insert fails when the id is already in the set, which catches the second block of the
    // same picture. The set is new for each canvas, so the same picture on another canvas passes.
    if (!ids.insert(id).second) return BlockName(index, block) + " stands on its canvas twice";
    if (!IsFinite(block.localPosition))
      return BlockName(index, block) + " has a position that is not finite";
  }
  // Links need a second pass, because a block may link to one further down the list. With blocks A
  // and B where A links to B, checking during the first pass would refuse A before B's id was
  // known. A block naming itself passes.
  for (const PixelCanvas::PixelArtBlockClass& block : canvas.PixelArtBlocks) {
    for (const std::string& linked : block.SerializedConnectedId) {
      if (ids.count(linked) == 0) {
        return BlockName(index, block) + " links to '" + platform::PrintablePictureId(linked) +
               "', which is no block of its canvas";
      }
    }
  }
  return "";
}

}  // namespace

std::string BuiltInMapPath() {
  return platform::AssetsFolder() + "/map.json";
}

// Canvases are checked in order and the first problem is returned. The start picture comes last,
// when the list is known to hold a canvas 0. An empty startArtId matches no block, so without a
// start picture every description is refused.
std::string MapDescriptionProblem(const MapManager::CanvasCluster& cluster,
                                  const ArtDatabase& database, const std::string& startArtId) {
  if (cluster.PixelCanvasList.empty()) return "the description holds no canvas";
  for (size_t i = 0; i < cluster.PixelCanvasList.size(); ++i) {
    if (std::string problem = CanvasProblem(i, cluster.PixelCanvasList[i], database);
        !problem.empty())
      return problem;
  }
  for (const PixelCanvas::PixelArtBlockClass& block : cluster.PixelCanvasList[0].PixelArtBlocks)
    if (!startArtId.empty() && block.Level.PixelArtSerilizedId == startArtId) return "";
  return "canvas 0 holds no block of the first picture '" +
         platform::PrintablePictureId(startArtId) + "'";
}

// Fails in two ways, with text that does not parse or with content that breaks a rule, and why
// tells them apart. On success why is left empty, whatever it held before.
std::optional<MapManager::CanvasCluster> ReadMapDescription(std::string_view text,
                                                            const ArtDatabase& database,
                                                            const std::string& startArtId,
                                                            std::string& why) {
  MapManager::CanvasCluster cluster;
  try {
    cluster = platform::FromJson<MapManager::CanvasCluster>(text);  // with the nesting limit
  } catch (const platform::JsonError& error) {
    // Only the codec's own error becomes a reason; any other exception passes through to the
    // caller.
    why = std::string("the text cannot be read: ") + error.what();
    return std::nullopt;
  }
  why = MapDescriptionProblem(cluster, database, startArtId);
  if (!why.empty()) return std::nullopt;
  return cluster;
}

std::optional<MapManager::CanvasCluster> LoadBuiltInMap(const ArtDatabase& database,
                                                        const std::string& startArtId,
                                                        std::string& why) {
  const std::string path = BuiltInMapPath();
  const std::optional<std::string> text = platform::files::ReadAllText(path);
  if (!text) {
    why = path + " cannot be read";
    return std::nullopt;
  }
  std::optional<MapManager::CanvasCluster> cluster =
      ReadMapDescription(*text, database, startArtId, why);
  // The reason from the shared reader does not say where the text came from, so the path is put in
  // front.
  if (!cluster) why = path + ": " + why;
  return cluster;
}

// The two sources are never mixed: one bad block in the remote text drops all of it, and the
// built-in map is read instead. Both go through the same checks.
std::optional<MapManager::CanvasCluster> ChooseMapDescription(std::string_view remoteText,
                                                              const ArtDatabase& database,
                                                              const std::string& startArtId) {
  std::string why;
  if (!remoteText.empty()) {
    std::optional<MapManager::CanvasCluster> remote =
        ReadMapDescription(remoteText, database, startArtId, why);
    if (remote) return remote;
    // Logged here because the built-in map's read reuses why and overwrites this reason.
    platform::LogError("Wront Remote Cluster Data: " + why);
  }
  std::optional<MapManager::CanvasCluster> builtIn = LoadBuiltInMap(database, startArtId, why);
  if (!builtIn) platform::LogError("The built-in map cannot be used: " + why);
  return builtIn;
}
