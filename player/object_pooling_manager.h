// ObjectPoolingManager: reusable copies of templates, keyed by template name. Hands out copies
// that are not active in the hierarchy, grows a full pool on demand, and never destroys a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class ObjectPoolingManager : public platform::Behaviour {
 public:
  /// A pool to create at start: a template name and the pool's initial size.
  struct TemplateEntry {
    std::string template_;  ///< template name ("template" itself is a C++ keyword)
    std::uint16_t pooledAmount = 0;
  };

  /// One pool: the copies of one template under their holder object.
  struct PooledObject {
    explicit PooledObject(std::string templateName)
        : template_(templateName), source(std::move(templateName)) {}

    platform::Ref<platform::GameObject> poolHolder;  ///< none until the pool is first filled
    std::string template_;  ///< the template's name: pools are found by it, copies carry it
    /// Registered template that copies are built from: template_ itself, or the prefixed path
    /// of a template loaded from the packaged resources.
    std::string source;
    bool hasParent = false;  ///< poolHolder exists
    /// Copies in creation order. A copy is available while it is not active in the hierarchy.
    std::vector<platform::Ref<platform::GameObject>> pooledObjectList;
  };

  /// The manager created last; cleared when that one is destroyed.
  static platform::Ref<ObjectPoolingManager> instance;

  /// Prefix of resource paths for names no pool has; "EMPTY" means none.
  std::string filePath = "EMPTY";
  /// Full pools grow, and names no pool has may be looked up further.
  bool dynamic = true;
  /// Names no pool has are loaded from the packaged resources (registered templates).
  bool useResourceFolder = false;
  std::uint16_t currentIndex = 0;                    ///< the next pool that createPool fills
  std::uint16_t dynamicIncraseAmount = 1;            ///< copies a full pool grows by
  std::uint16_t resourceFolderObjectPoolAmount = 5;  ///< size of a pool loaded from resources
  std::vector<TemplateEntry> templateEntries;        ///< set by the scene
  std::vector<PooledObject> pooledObjects;           ///< in creation order

  void Awake() override;      ///< claims `instance`
  void Start() override;      ///< createPool for each of templateEntries, in order
  void OnDestroy() override;  ///< releases `instance` if it is this one

  /// An inactive copy of the named template (exact, case-sensitive), or null. The caller
  /// places and activates it, and gives it back by deactivating it. Grows a full pool by
  /// dynamicIncraseAmount when `dynamic`; a name no pool has is null (with a log line) unless
  /// useResourceFolder, which loads it and creates a pool of resourceFolderObjectPoolAmount.
  platform::GameObject* getPooledObject(const std::string& templateName);

  /// Appends a pool for `templateName` and fills the pool at currentIndex with `size` copies.
  void createPool(const std::string& templateName, std::uint16_t size);
  /// Adds `size` inactive copies to `pool`, creating its holder "<name> Pool" first if needed.
  void fillList(PooledObject& pool, std::size_t size);

 private:
  /// Resource loading: a pool for `templateName` built from the prefixed registered template.
  platform::GameObject* LoadFromResources(const std::string& templateName);
  /// createPool with the registered template that copies are built from.
  void CreatePoolFrom(const std::string& templateName, const std::string& source,
                      std::uint16_t size);
  /// An inactive copy of `pool`'s template whose components have not woken yet.
  platform::GameObject* MakeCopy(PooledObject& pool);

  platform::Ref<platform::GameObject> staging_;  ///< inactive; copies are built under it
};
