// BlobShadow: pinned to the floor under its parent, sized and faded by the parent's height.
#include "app/look/blob_shadow.h"

#include <algorithm>

#include "platform/core/world.h"

namespace app {

BlobShadow& BlobShadow::AddTo(platform::World& world, platform::GameObject& parent,
                              float diameter) {
  platform::GameObject& object = world.CreateObject("Shadow", &parent.transform());
  object.transform().SetLocalPosition({0.0f, kLift, 0.0f});
  auto& sprite = object.AddComponent<platform::SpriteRenderer>();
  sprite.sprite = "BlobShadow";
  sprite.size = glm::vec2(diameter);
  sprite.sortingOrder = 5;
  auto& shadow = object.AddComponent<BlobShadow>();
  shadow.diameter = diameter;
  shadow.sprite_ = sprite;
  sprite.color = {1.0f, 1.0f, 1.0f, shadow.opacity};  // the sprite is dark already
  return shadow;
}

void BlobShadow::LateUpdate() {
  platform::Transform* parent = transform().parent();
  if (!parent) return;
  const glm::vec3 above = parent->position();
  // The floor is y = 0 wherever the parent is; the shadow does not turn with it.
  transform().SetPositionAndRotation({above.x, kLift, above.z}, glm::quat(1, 0, 0, 0));
  const float height = std::max(0.0f, above.y);
  const float shrink = 1.0f / (1.0f + height / std::max(fadeHeight, 1e-3f));
  if (platform::SpriteRenderer* sprite = sprite_.get()) {
    sprite->size = glm::vec2(diameter * shrink);
    sprite->color = {1.0f, 1.0f, 1.0f, opacity * shrink};
  }
}

}  // namespace app
