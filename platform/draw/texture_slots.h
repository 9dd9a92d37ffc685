// What a GPU backend holds of the code-made textures and what it must send for each this frame:
// first upload, a whole new picture, the changed pixels, or nothing; and which copies to free.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/texture.h"

namespace platform {

/// What a backend must do so that its copy of a texture shows the texture as it is now.
enum class TextureUpload {
  kNone,      ///< its copy is current
  kCreate,    ///< no copy yet: make one and send every pixel
  kReplace,   ///< another size (or another texture at a freed one's address): send it whole anew
  kSubImage,  ///< same size, other pixels or filter: send the pixels into the copy as it stands
};

/// One texture's copy on the GPU, as the backend last left it. `handle` is the backend's own
/// name for it (a GL texture name); 0 before it is made.
struct TextureSlot {
  std::weak_ptr<const Texture> texture;
  unsigned handle = 0;
  glm::ivec2 size{0};
  unsigned long long version = 0;  ///< the texture's version() when last sent; 0: never
};

/// The backend's copies by texture, without any GPU call: the backend asks Prepare what to send
/// for each texture it draws, sends it, and reports it with Sent. Copies of textures whose last
/// owner let go are handed back by DropExpired, to be freed. Main thread only.
class TextureSlots {
 public:
  /// The slot for `texture` (not null; made when new) and what must be sent before drawing it.
  TextureSlot& Prepare(const std::shared_ptr<const Texture>& texture, TextureUpload& upload);
  /// The copy in `slot` now holds `texture` as it is.
  static void Sent(TextureSlot& slot, const std::shared_ptr<const Texture>& texture);
  /// Forgets the slots whose texture is gone and appends their handles (those made) to `freed`.
  void DropExpired(std::vector<unsigned>& freed);
  /// Forgets every slot, appending every handle made to `freed` (the backend going away).
  void DropAll(std::vector<unsigned>& freed);
  /// The slot of a texture Prepare has seen, or null.
  const TextureSlot* Find(const Texture* texture) const;
  size_t size() const { return slots_.size(); }

  /// The decision alone: what a copy in `slot` needs to show `texture`.
  static TextureUpload Needed(const TextureSlot& slot,
                              const std::shared_ptr<const Texture>& texture);

 private:
  std::unordered_map<const Texture*, TextureSlot> slots_;
};

}  // namespace platform
