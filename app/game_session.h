// GameSession: the start-up flow a host runs (the map's long-lived objects, the level scene,
// a picture's level handed to the player) and the move from one picture to the next.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game_manager.h"

namespace platform {
class World;
}

namespace app {

/// One built-in picture as the catalogue lists it.
struct PictureEntry {
  std::string id;
  std::string name;
};

/// Owns the level record the game manager plays (it keeps a pointer to it), so it must outlive
/// the level. Until the map exists, finishing a level starts the next picture of the catalogue
/// with a fresh level scene: the scene's objects go, the map's long-lived ones stay.
class GameSession {
 public:
  /// Registers the scenes and loads the map scene, then the level scene. The caller runs the
  /// first frame (which loads the save) before Start. Says first, once, when progress will not
  /// be saved (a store that can only be read or that lives in memory).
  static void Boot(platform::World& world);
  /// The built-in pictures in catalogue order; empty before Boot or when none could be loaded.
  static std::vector<PictureEntry> Pictures();
  /// The picture after `id` in `pictures`, or `id` itself when it is the last or unknown.
  static std::string NextPicture(const std::vector<PictureEntry>& pictures, const std::string& id);
  /// The first picture after `id` in `pictures` (round the end, `id` itself last) that
  /// `completed` does not list; an unknown or empty `id` starts at the top. Empty when every
  /// picture is completed.
  static std::string NextOpenPicture(const std::vector<PictureEntry>& pictures,
                                     const std::vector<std::string>& completed,
                                     const std::string& id);
  /// Where a start with no picture asked for begins: the first picture the map does not list
  /// as completed (a relaunch goes on where the player was, not back to a finished picture's
  /// end screen), or the first picture when every one is completed.
  static std::string StartPicture();
  /// Presses the end screen's decline once it shows (and its button does): how the demo and
  /// the tools leave a finished picture.
  static void DeclineEndScreen();

  /// Builds the level of picture `id` (empty: the first) in the loaded level scene and lets the
  /// player move, as the map does when it hands a level over. False with a message otherwise,
  /// also while the scene's GameManager has not loaded the save record yet.
  bool Start(const std::string& id, std::string& error);
  /// Loads a fresh level scene, runs `frame` (one whole frame of the host) until the new scene's
  /// GameManager has replaced the old one and loaded the save (at most ten frames), and starts
  /// picture `id` in it.
  bool Restart(platform::World& world, const std::string& id, const std::function<void()>& frame,
               std::string& error);

  /// The level being played, or null.
  const GameManager::Level* level() const { return level_.get(); }
  const std::string& pictureId() const { return pictureId_; }

 private:
  std::unique_ptr<GameManager::Level> level_;
  std::unique_ptr<GameManager::Level> previous_;  // the last scene's, until its objects are gone
  std::string pictureId_;
};

}  // namespace app
