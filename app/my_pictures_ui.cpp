// The player's own pictures on screen: add button, size card, remove question, message line.
#include "app/my_pictures_ui.h"

#include <cstdlib>
#include <utility>

#include "app/ui_kit.h"
#include "level/art_database.h"
#include "level/my_pictures.h"
#include "level/picture_import.h"
#include "map/map_manager.h"
#include "map/pan_zoom.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

using platform::GameObject;
using platform::World;

namespace app {

// The one live panel, set in Awake and emptied in OnDestroy. The buttons built below and the
// functions exported to the page look it up on each call and do nothing while it is empty, so none
// of them keeps its own pointer to a panel.
platform::Ref<MyPicturesPanel> MyPicturesPanel::instance;

namespace {

// Above the persistent interface (100) and the compensation message (200), below the simulated
// ad card (1000).
constexpr int kMyPicturesOrder = 300;
constexpr glm::vec2 kCardSize{600.0f, 440.0f};
constexpr platform::Color kRemoveRed{0.86f, 0.33f, 0.30f, 1.0f};
constexpr platform::Color kChoiceBlue{0.30f, 0.55f, 0.92f, 1.0f};

// A filled button with a label.
platform::UIButton& LabelButton(World& world, GameObject& parent, const char* name,
                                const std::string& label, glm::vec2 anchor, glm::vec2 position,
                                glm::vec2 size, platform::Color fill, std::function<void()> press) {
  GameObject& object = ui::Rect(world, parent, name, anchor, position, size);
  ui::SolidImage(object, "Panel", fill);
  ui::Shadow(object, ui::kSoftShadow, {0.0f, -5.0f});
  auto& button = object.AddComponent<platform::UIButton>();
  button.onClick = std::move(press);
  GameObject& text = ui::Stretch(world, object, "Label");
  // The text lies over the whole button, so it gives up raycasts and a press on the words lands on
  // the filled panel beneath.
  ui::Text(text, label, 38.0f, ui::kCard).raycastTarget = false;
  return button;
}

// A dimmed screen (hidden, into `panelOut`) with a card and its title; returns the card.
GameObject& Card(World& world, GameObject& root, const char* name,
                 platform::Ref<platform::UIText>& title,
                 platform::Ref<platform::GameObject>& panelOut) {
  // Built hidden and handed out through `panelOut`, since the caller shows and hides the whole
  // screen, backdrop included, and not just the returned card. The backdrop is created before the
  // card so that it is drawn beneath it.
  GameObject& panel = ui::Stretch(world, root, name, 0.0f, false);
  panelOut = panel;
  ui::SolidImage(ui::Stretch(world, panel, "Backdrop"), "", ui::Backdrop(0.45f));
  GameObject& card = ui::Rect(world, panel, "Card", ui::kCentre, {0.0f, 40.0f}, kCardSize);
  ui::SolidImage(card, "Panel", ui::kCard);
  ui::Shadow(card, ui::kSoftShadow, {0.0f, -10.0f});
  GameObject& text = ui::Rect(world, card, "Title", ui::kTop, {0.0f, -70.0f}, {560.0f, 70.0f});
  // Left blank here: Offer and AskRemove write the picture's name into it just before they show
  // the card.
  title = ui::Text(text, "", 40.0f, ui::kSlate);
  return card;
}

MyPicturesPanel* Panel() {
  return MyPicturesPanel::instance.get();
}

}  // namespace

// The first panel to wake keeps the instance. A later one destroys itself and returns before it
// can replace the instance or be marked to survive scene loads.
void MyPicturesPanel::Awake() {
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
}

void MyPicturesPanel::OnDestroy() {
  // A duplicate destroyed by Awake also passes through here; the check keeps it from clearing the
  // instance that belongs to the first panel.
  if (instance.get() == this) instance.Reset();
}

void MyPicturesPanel::Update() {
  // Zero or less means no message is counting down. The message is hidden on the frame that
  // crosses zero, and later frames stop at this line.
  if (messageLeft_ <= 0.0f) return;
  // Unscaled time, so the message still goes away while the game's time scale is zero.
  messageLeft_ -= world().time().unscaledDeltaTime;
  if (messageLeft_ <= 0.0f && Message) Message->SetActive(false);
}

void MyPicturesPanel::Say(const std::string& title, const std::string& detail) {
  platform::LogInfo("MyPictures: " + title + (detail.empty() ? "" : " " + detail));
  if (MessageTitle) MessageTitle->text = title;
  // Written even when empty, or the second line of the previous message would stay under the new
  // title.
  if (MessageDetail) MessageDetail->text = detail;
  if (Message) Message->SetActive(true);
  // A message that arrives while another is showing replaces its text and starts the full time
  // again.
  messageLeft_ = MessageSeconds;
}

void MyPicturesPanel::Offer(std::vector<std::uint8_t> bytes, std::string fileName) {
  // The file is only held here, not decoded: the import needs a size, which comes with Choose. A
  // second offer before that replaces the first.
  pending_ = std::move(bytes);
  pendingName_ = std::move(fileName);
  if (SizeTitle) SizeTitle->text = "Add \"" + picture_import::NameFromFile(pendingName_) + "\"";
  // The two cards share the screen, so showing one hides the other; AskRemove does the same the
  // other way round.
  if (RemoveCard) RemoveCard->SetActive(false);
  if (SizeCard) SizeCard->SetActive(true);
}

void MyPicturesPanel::OfferFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const std::string why = picture_import::ReadFile(path, bytes);
  // An empty reason means the file was read. On a failure only the message changes, and a picture
  // offered earlier stays pending.
  if (!why.empty()) {
    Say("This picture cannot be added:", why);
    return;
  }
  Offer(std::move(bytes), path);
}

void MyPicturesPanel::Choose(int size) {
  if (SizeCard) SizeCard->SetActive(false);
  std::string error;
  // Taken before pendingName_ is cleared below, because both messages need it after the import.
  const std::string name = picture_import::NameFromFile(pendingName_);
  const std::string id = ImportPicture(pending_.data(), pending_.size(), pendingName_, size, error);
  pending_.clear();
  // clear() keeps the vector's capacity; this asks for the memory of the whole file to be given
  // back.
  pending_.shrink_to_fit();
  pendingName_.clear();
  if (id.empty())
    Say("\"" + name + "\" cannot be added:", error);
  else
    Say("\"" + name + "\" is on the map", "under My pictures, ready to paint");
}

// Serves both the size card's Cancel and the remove card's Keep, so it drops the pending file and
// the pending removal alike and hides whichever card is up.
void MyPicturesPanel::Cancel() {
  pending_.clear();
  pendingName_.clear();
  removing_.clear();
  if (SizeCard) SizeCard->SetActive(false);
  if (RemoveCard) RemoveCard->SetActive(false);
}

void MyPicturesPanel::AskRemove(const std::string& artId) {
  const ArtDatabase* database = ArtDatabase::instance.get();
  const PixelArtImage* picture = database ? database->GetPixelArtObject(artId) : nullptr;
  // An id the database does not know, or no database at all, leaves the cards and any pending
  // removal as they were.
  if (!picture) return;
  removing_ = artId;
  if (RemoveTitle) RemoveTitle->text = "Remove \"" + picture->ArtName + "\"?";
  if (SizeCard) SizeCard->SetActive(false);
  if (RemoveCard) RemoveCard->SetActive(true);
}

void MyPicturesPanel::ConfirmRemove() {
  if (RemoveCard) RemoveCard->SetActive(false);
  MapManager* map = MapManager::instance.get();
  // Takes the id and empties removing_ in one step, so a second call finds no id and removes
  // nothing.
  const std::string id = std::exchange(removing_, std::string());
  if (map && !id.empty() && map->RemoveMyPicture(id)) Say("The picture was removed", "");
}

std::string ImportPicture(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                          int cells, std::string& error) {
  // Returns the new picture's id, or an empty string with the reason in `error`. Both objects are
  // checked before the import, so no picture is added to the database without a map to place it
  // on.
  ArtDatabase* database = ArtDatabase::instance.get();
  MapManager* map = MapManager::instance.get();
  if (!database || !map) {
    error = "the map is not ready yet";
    return "";
  }
  const my_pictures::Added added =
      my_pictures::Import(data, size, fileName, {cells, picture_import::kMaxColours}, database);
  if (added.artId.empty()) {
    error = added.error;
    return "";
  }
  // The block may be null or inactive. That only skips the camera move below: the picture is
  // already imported, so its id is still returned as a success.
  PixelArtBlock* block = map->AddMyPicture(added.artId);
  // Framed when the map is shown and still; during a level it waits on the map.
  if (block && block->gameObject().activeSelf() && !map->LockInteract &&
      !(map->PanZoom && map->PanZoom->moving)) {
    // Holds off map input until the camera arrives. The condition above required the lock to be
    // open, so the callback does not release one that was already held. It captures a Ref because
    // the map may be gone by the time the move completes.
    map->LockInteract = true;
    platform::Ref<MapManager> self(map);
    map->FocusCamera({platform::Ref<PixelArtBlock>(block)}, 1.0f).OnComplete([self] {
      if (self) self->LockInteract = false;
    });
  }
  return added.artId;
}

void BuildMyPicturesInterface(World& world, GameObject& mapInterface, MapManager& manager) {
  // Created inactive, so the panel wakes only at SetActive(true) below, with its cards and message
  // already in place. It has no parent, so hiding the map's interface does not hide it.
  GameObject& root = world.CreateObject("MyPicturesPanel", nullptr, false);
  ui::ScreenCanvas(root, kMyPicturesOrder);
  auto& panel = root.AddComponent<MyPicturesPanel>();

  GameObject& sizeCard = Card(world, root, "SizeCard", panel.SizeTitle, panel.SizeCard);
  GameObject& ask = ui::Rect(world, sizeCard, "Ask", ui::kTop, {0.0f, -130.0f}, {560.0f, 50.0f});
  ui::Text(ask, "How many cells across?", 32.0f, ui::kMuted);
  const int sizes[] = {32, 48, 64};
  for (int k = 0; k < 3; ++k) {
    // A copy for each button, captured by value, since the handler runs long after the loop has
    // ended. The centres fall at -170, 0 and 170; with a width of 150 that leaves gaps of 20 and a
    // row from -245 to 245, inside the card's 600.
    const int cells = sizes[k];
    const std::string name = "Size" + std::to_string(cells);
    LabelButton(world, sizeCard, name.c_str(), std::to_string(cells), ui::kTop,
                {(k - 1) * 170.0f, -200.0f}, {150.0f, 96.0f}, kChoiceBlue, [cells] {
                  if (MyPicturesPanel* p = Panel()) p->Choose(cells);
                });
  }
  LabelButton(world, sizeCard, "Cancel", "Cancel", ui::kBottom, {0.0f, 36.0f}, {260.0f, 80.0f},
              ui::kMuted, [] {
                if (MyPicturesPanel* p = Panel()) p->Cancel();
              });

  GameObject& removeCard = Card(world, root, "RemoveCard", panel.RemoveTitle, panel.RemoveCard);
  GameObject& warn =
      ui::Rect(world, removeCard, "Warn", ui::kTop, {0.0f, -140.0f}, {560.0f, 50.0f});
  ui::Text(warn, "Its painting goes with it.", 32.0f, ui::kMuted);
  // Centres at -140 and 140 with a width of 250 leave a gap of 30 between Remove and Keep, and the
  // pair spans -265 to 265 on the 600 wide card.
  LabelButton(world, removeCard, "Remove", "Remove", ui::kBottom, {-140.0f, 60.0f}, {250.0f, 96.0f},
              kRemoveRed, [] {
                if (MyPicturesPanel* p = Panel()) p->ConfirmRemove();
              });
  LabelButton(world, removeCard, "Keep", "Keep", ui::kBottom, {140.0f, 60.0f}, {250.0f, 96.0f},
              ui::kRewardGreen, [] {
                if (MyPicturesPanel* p = Panel()) p->Cancel();
              });

  // The message: a card under the top bar, taking no presses.
  GameObject& message =
      ui::Rect(world, root, "Message", ui::kTop, {0.0f, -300.0f}, {680.0f, 130.0f}, false);
  ui::Image(message, "Panel", ui::kCard).raycastTarget = false;
  ui::Shadow(message, ui::kSoftShadow, {0.0f, -6.0f});
  GameObject& line1 = ui::Rect(world, message, "Title", ui::kTop, {0.0f, -20.0f}, {640.0f, 46.0f});
  panel.MessageTitle = ui::Text(line1, "", 34.0f, ui::kSlate);
  panel.MessageTitle->raycastTarget = false;
  GameObject& line2 = ui::Rect(world, message, "Detail", ui::kTop, {0.0f, -70.0f}, {640.0f, 40.0f});
  panel.MessageDetail = ui::Text(line2, "", 26.0f, ui::kMuted);
  panel.MessageDetail->raycastTarget = false;
  panel.Message = message;
  root.SetActive(true);

  // The map's button: the browser opens its file picker; the window takes a dropped file.
  platform::Ref<MapManager> map(manager);
  // Top left, under the money counter: the bottom of the screen holds "Continue painting".
  LabelButton(world, mapInterface, "AddPictureButton", "+ My picture", ui::kTopLeft,
              {ui::kSafeMargin, -(ui::kSafeMargin + ui::kTopButton + ui::kTopGap + 40.0f)},
              {260.0f, 84.0f}, kChoiceBlue, [map] {
                // The button stays visible while the map is locked, for instance during a camera
                // move, so the press itself has to be turned away.
                if (!map || map->LockInteract) return;
#ifdef __EMSCRIPTEN__
                // The page supplies the picker. Testing with typeof first makes the button do
                // nothing on a page that does not define it, where a plain call would throw.
                EM_ASM({
                  if (typeof tesseraPickPicture == 'function') tesseraPickPicture();
                });
#else
                if (MyPicturesPanel* p = Panel())
                  p->Say("Drop a PNG or JPEG on the window", "or start with: tessera --import FILE");
#endif
              });
  // The remove badge on a block calls this hook with its picture's id, so the block's code needs
  // no knowledge of the panel. It only opens the question; the removal waits for ConfirmRemove.
  manager.AskRemoveMyPicture = [](const std::string& artId) {
    if (MyPicturesPanel* p = Panel()) p->AskRemove(artId);
  };
}

}  // namespace app

#ifdef __EMSCRIPTEN__
// The page's memory for what it hands over.
extern "C" EMSCRIPTEN_KEEPALIVE void* tessera_alloc(int size) {
  // The block belongs to the page until it passes it to tessera_free. A size of zero or less gives
  // null.
  return size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
}
extern "C" EMSCRIPTEN_KEEPALIVE void tessera_free(void* at) {
  std::free(at);
}

// The page's file picker hands the chosen file's bytes over (copied before it returns).
extern "C" EMSCRIPTEN_KEEPALIVE void tessera_offer_picture(const std::uint8_t* data, int size,
                                                           const char* name) {
  app::MyPicturesPanel* panel = app::MyPicturesPanel::instance.get();
  // A size of zero passes and is offered as an empty file. A null name becomes an empty one,
  // because a std::string must not be built from a null pointer.
  if (!panel || !data || size < 0) return;
  panel->Offer(std::vector<std::uint8_t>(data, data + size), name ? name : "");
}

// A picked file too large to be handed over at all.
extern "C" EMSCRIPTEN_KEEPALIVE void tessera_refuse_picture(const char* name) {
  // Only a message: no size card opens, and a picture that is already pending is kept.
  if (app::MyPicturesPanel* panel = app::MyPicturesPanel::instance.get())
    panel->Say("\"" + picture_import::NameFromFile(name ? name : "") + "\" cannot be added:",
               "the file is larger than 50 MB");
}
#endif
