// The process-wide mesh library.
#include "platform/render/mesh_library.h"

namespace platform {

// Built on the first call, so it exists however early a caller asks.
MeshLibrary& MeshLibrary::Get() {
  static MeshLibrary library;
  return library;
}

void MeshLibrary::Register(const std::string& name, std::shared_ptr<const Mesh> mesh) {
  meshes_[name] = std::move(mesh);
}

// The result shares ownership: a mesh replaced later lives on while held.
std::shared_ptr<const Mesh> MeshLibrary::Find(const std::string& name) const {
  auto it = meshes_.find(name);
  return it == meshes_.end() ? nullptr : it->second;
}

}  // namespace platform
