// ArtDatabase: the pictures of the game, read from the catalogue beside their PNG files, with
// every unusable entry logged and left out.
#include "level/art_database.h"

#include <exception>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

// Holds the run's pictures and finds them by id. LoadCatalogue parses a JSON list, checks each
// entry's fields and image name, decodes the PNG and passes it to AddPicture, which checks id and
// image before the picture joins PixelArtImages. RetirePicture moves a picture to a second list
// instead of freeing it, so raw pointers handed out earlier stay valid. Awake has to run before
// the shared instance can be used.
platform::Ref<ArtDatabase> ArtDatabase::instance;

namespace {

// Image names are plain file names beside the catalogue: no folders, nothing hidden or upward.
bool IsPlainFileName(const std::string& name) {
  // The empty test comes first because name[0] is read next. A leading dot rules out "..", "." and
  // hidden files alike.
  if (name.empty() || name[0] == '.') return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "art/list.json" gives "art"; a bare "list.json" gives ".", so joining with "/" still yields a
  // relative path.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The result points into `entry`, so it is valid only while the parsed catalogue lives. A missing
// field and one that is not text both give null.
const std::string* StringField(const platform::Json& entry, const char* name) {
  auto found = entry.find(name);
  return found != entry.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                    : nullptr;
}

}  // namespace

void ArtDatabase::Awake() {
  // A later copy leaves before it touches the instance, so the first one keeps its pictures.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
}

void ArtDatabase::OnDestroy() {
  // A destroyed duplicate also gets here and must not clear the survivor's claim.
  if (instance.get() == this) instance.Reset();
}

PixelArtImage* ArtDatabase::GetPixelArtObject(const std::string& serilizedid) const {
  for (const auto& picture : PixelArtImages)
    if (picture && picture->ArtId == serilizedid) return picture.get();
  return nullptr;
}

bool ArtDatabase::RetirePicture(const std::string& artId) {
  for (auto it = PixelArtImages.begin(); it != PixelArtImages.end(); ++it)
    if (*it && (*it)->ArtId == artId) {
      // Ownership moves out before the erase, which would otherwise delete the picture. Returning
      // at once matters too, since the erase invalidates the iterator.
      RetiredImages.push_back(std::move(*it));
      PixelArtImages.erase(it);
      return true;
    }
  return false;
}

bool ArtDatabase::AddPicture(std::string artId, std::string artName, platform::Image image) {
  if (artId.empty()) {
    platform::LogError("ArtDatabase: a picture without an ArtId is left out");
    return false;
  }
  // Ids name files (the map's preview cache) and store keys: one that could lead a path
  // elsewhere never gets in.
  if (const std::string problem = platform::PictureIdProblem(artId); !problem.empty()) {
    platform::LogError("ArtDatabase: picture id '" + platform::PrintablePictureId(artId) + "' " +
                       problem + "; the picture is left out");
    return false;
  }
  // Only the active list is searched, so the id of a retired picture can be added again.
  if (GetPixelArtObject(artId)) {
    platform::LogError("ArtDatabase: picture '" + artId +
                       "' is listed twice; the later one is "
                       "left out");
    return false;
  }
  const std::string reason = platform::PictureImageProblem(image);
  if (!reason.empty()) {
    platform::LogError("ArtDatabase: picture '" + artId + "' left out: " + reason);
    return false;
  }
  // Reached once every check has passed. The arguments are moved from here on, so artId must not
  // be read below.
  auto picture = std::make_unique<PixelArtImage>();
  picture->ArtId = std::move(artId);
  picture->ArtName = std::move(artName);
  picture->Image = std::move(image);
  PixelArtImages.push_back(std::move(picture));
  return true;
}

int ArtDatabase::LoadCatalogue(const std::string& path) {
  const std::optional<std::string> text = platform::files::ReadAllText(path);
  if (!text) {
    platform::LogError("ArtDatabase: cannot read the picture catalogue " + path);
    return 0;
  }
  platform::Json catalogue;
  try {
    catalogue = platform::ParseJson(*text);  // refuses deep nesting too
  } catch (const std::exception& error) {
    platform::LogError("ArtDatabase: the picture catalogue " + path +
                       " is not JSON: " + error.what());
    return 0;
  }
  if (!catalogue.is_array()) {
    platform::LogError("ArtDatabase: the picture catalogue " + path + " is not a list");
    return 0;
  }
  const std::string folder = FolderOf(path);
  int added = 0;
  int index = 0;
  for (const platform::Json& entry : catalogue) {
    // The index counts refused entries too and starts at 0, so a logged number matches the
    // position in the list.
    const std::string where = path + " entry " + std::to_string(index++);
    const std::string* artId = entry.is_object() ? StringField(entry, "ArtId") : nullptr;
    const std::string* file = entry.is_object() ? StringField(entry, "Image") : nullptr;
    if (!artId || !file) {
      platform::LogError("ArtDatabase: " + where +
                         " needs a text \"ArtId\" and \"Image\"; left out");
      continue;
    }
    const std::string* artName = StringField(entry, "ArtName");
    if (!IsPlainFileName(*file)) {
      platform::LogError("ArtDatabase: picture '" + *artId + "' left out: image name \"" + *file +
                         "\" is not a plain file name beside the catalogue");
      continue;
    }
    platform::ImageResult loaded = platform::LoadPngFile(folder + "/" + *file);
    if (!loaded.Ok()) {
      platform::LogError("ArtDatabase: picture '" + *artId + "' left out: " + loaded.error);
      continue;
    }
    // A missing ArtName falls back to the id. Only accepted pictures count: three entries, one
    // with a repeated id, return 2.
    if (AddPicture(*artId, artName ? *artName : *artId, std::move(*loaded.image))) ++added;
  }
  return added;
}
