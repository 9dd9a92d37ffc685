// Template registry: copies are built inactive, placed, then activated as stored.
#include "platform/core/templates.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace platform {

// Keeps builders by name and turns a request into a new tree: look up, build inactive, optionally
// place, then apply the stored active state. An unknown name logs an error and gives null;
// registering a name again replaces its entry.
void Templates::Register(const std::string& name, TemplateBuilder builder, bool storedActive) {
  entries_[name] = Entry{std::move(builder), storedActive};
}

GameObject* Templates::Instantiate(const std::string& name, Transform* parent) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    LogError("Template '" + name + "' is not registered");
    return nullptr;
  }
  GameObject& root = it->second.builder(world_, parent);
  root.SetActive(it->second.storedActive);
  return &root;
}

GameObject* Templates::Instantiate(const std::string& name, const glm::vec3& position,
                                   const glm::quat& rotation, Transform* parent) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    LogError("Template '" + name + "' is not registered");
    return nullptr;
  }
  GameObject& root = it->second.builder(world_, parent);
  // Placement comes before activation, so components that wake in SetActive already see the final
  // position and rotation.
  root.transform().SetPositionAndRotation(position, rotation);
  root.SetActive(it->second.storedActive);
  return &root;
}

}  // namespace platform
