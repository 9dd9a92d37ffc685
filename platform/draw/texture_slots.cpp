// The upload decisions for code-made textures: compared by identity, size and version, so an
// unchanged texture costs nothing and a same-sized change is sent into the existing copy.
#include "platform/draw/texture_slots.h"

namespace platform {

TextureUpload TextureSlots::Needed(const TextureSlot& slot,
                                   const std::shared_ptr<const Texture>& texture) {
  if (!texture || texture->Empty()) return TextureUpload::kNone;
  if (slot.handle == 0) return TextureUpload::kCreate;
  // A texture freed and another made at its address: the copy holds someone else's pixels.
  if (slot.texture.lock() != texture) return TextureUpload::kReplace;
  if (slot.size != glm::ivec2(texture->Width(), texture->Height())) return TextureUpload::kReplace;
  if (slot.version != texture->version()) return TextureUpload::kSubImage;
  return TextureUpload::kNone;
}

TextureSlot& TextureSlots::Prepare(const std::shared_ptr<const Texture>& texture,
                                   TextureUpload& upload) {
  TextureSlot& slot = slots_[texture.get()];
  upload = Needed(slot, texture);
  return slot;
}

const TextureSlot* TextureSlots::Find(const Texture* texture) const {
  auto it = slots_.find(texture);
  return it == slots_.end() ? nullptr : &it->second;
}

void TextureSlots::Sent(TextureSlot& slot, const std::shared_ptr<const Texture>& texture) {
  slot.texture = texture;
  slot.size = {texture->Width(), texture->Height()};
  slot.version = texture->version();
}

void TextureSlots::DropExpired(std::vector<unsigned>& freed) {
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->second.texture.expired()) {
      if (it->second.handle != 0) freed.push_back(it->second.handle);
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureSlots::DropAll(std::vector<unsigned>& freed) {
  for (auto& [texture, slot] : slots_)
    if (slot.handle != 0) freed.push_back(slot.handle);
  slots_.clear();
}

}  // namespace platform
