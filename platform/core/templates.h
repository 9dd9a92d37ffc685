// Templates: builder functions registered by name that make a new object tree on request.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

class World;
class GameObject;
class Transform;

/// Builds one copy of a template: creates its root *inactive* under `parent` (so no component
/// wakes half-wired), adds children and components, wires references, and returns the root.
using TemplateBuilder = std::function<GameObject&(World& world, Transform* parent)>;

class Templates {
 public:
  explicit Templates(World& world) : world_(world) {}

  /// `storedActive` is whether copies come out active (a template stored inactive stays so).
  void Register(const std::string& name, TemplateBuilder builder, bool storedActive = true);
  bool Has(const std::string& name) const { return entries_.count(name) != 0; }

  /// A new copy under `parent` with the template's own local placement; null (and an error
  /// line) for an unknown name.
  GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);
  /// A new copy placed at a world position and rotation.
  GameObject* Instantiate(const std::string& name, const glm::vec3& position,
                          const glm::quat& rotation, Transform* parent = nullptr);

 private:
  struct Entry {
    TemplateBuilder builder;
    bool storedActive = true;
  };
  World& world_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace platform
