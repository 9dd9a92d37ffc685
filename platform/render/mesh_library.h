// Meshes by name: the shapes that MeshRenderer::meshName refers to ("Coin", "Printer", ...).
// Content code registers them once at start-up; drawing backends look them up each frame.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/render.h"

namespace platform {

class MeshLibrary {
 public:
  /// The process-wide library.
  static MeshLibrary& Get();
  /// Adds or replaces the mesh under `name`.
  void Register(const std::string& name, std::shared_ptr<const Mesh> mesh);
  /// The mesh under `name`, or null when none is registered.
  std::shared_ptr<const Mesh> Find(const std::string& name) const;
  bool empty() const { return meshes_.empty(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<const Mesh>> meshes_;
};

}  // namespace platform
