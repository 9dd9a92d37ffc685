// The player's own pictures on screen: the map's "add a picture" button, the card that asks for
// the size (and the one that asks before a picture is removed), and a message line that says
// how an import went.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class MapManager;

namespace platform {
class GameObject;
class UIText;
class World;
}  // namespace platform

namespace app {

class MyPicturesPanel : public platform::Behaviour {
 public:
  static platform::Ref<MyPicturesPanel> instance;

  platform::Ref<platform::GameObject> SizeCard;
  platform::Ref<platform::UIText> SizeTitle;
  platform::Ref<platform::GameObject> RemoveCard;
  platform::Ref<platform::UIText> RemoveTitle;
  platform::Ref<platform::GameObject> Message;
  platform::Ref<platform::UIText> MessageTitle;
  platform::Ref<platform::UIText> MessageDetail;
  /// Seconds a message stays.
  float MessageSeconds = 5.0f;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  /// A file's bytes to import: the size card asks for 32, 48 or 64 cells first.
  void Offer(std::vector<std::uint8_t> bytes, std::string fileName);
  /// A dropped or named file: read (its size checked first), then offered; a file that cannot
  /// be read is said at once.
  void OfferFile(const std::string& path);
  /// Imports what was offered at `size` cells and closes the card.
  void Choose(int size);
  void Cancel();
  /// Asks before the imported picture `artId` is removed.
  void AskRemove(const std::string& artId);
  void ConfirmRemove();
  /// Shows a message for MessageSeconds.
  void Say(const std::string& title, const std::string& detail);

  /// The pending file's name (tests).
  const std::string& PendingName() const { return pendingName_; }

 private:
  std::vector<std::uint8_t> pending_;
  std::string pendingName_;
  std::string removing_;
  float messageLeft_ = 0.0f;
};

/// Imports bytes as a picture of the player's at `size` cells: stored, added to the database and
/// given a block on the map (framed when the map is at rest). Returns the new id, or empty with
/// the player's reason in `error`; nothing changes then.
std::string ImportPicture(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                          int cells, std::string& error);

/// The panel (its own screen canvas, for the whole run) and the "add a picture" button on the
/// map's interface root `mapInterface`; sets the map's remove question.
void BuildMyPicturesInterface(platform::World& world, platform::GameObject& mapInterface,
                              MapManager& manager);

}  // namespace app
