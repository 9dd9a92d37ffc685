// The object pool: start-up pools, look-up by template name, growth and resource loading.
#include "player/object_pooling_manager.h"

#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"

using platform::GameObject;

platform::Ref<ObjectPoolingManager> ObjectPoolingManager::instance;

namespace {
constexpr const char* kNoPrefix = "EMPTY";
}

void ObjectPoolingManager::Awake() {
  instance = this;
}

void ObjectPoolingManager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void ObjectPoolingManager::Start() {
  for (const TemplateEntry& entry : templateEntries)
    createPool(entry.template_, entry.pooledAmount);
}

void ObjectPoolingManager::createPool(const std::string& templateName, std::uint16_t size) {
  CreatePoolFrom(templateName, templateName, size);
}

void ObjectPoolingManager::CreatePoolFrom(const std::string& templateName,
                                          const std::string& source, std::uint16_t size) {
  PooledObject& pool = pooledObjects.emplace_back(templateName);
  pool.source = source;
  // The pool filled is the one at currentIndex, which is the new one unless a scene moved the
  // index; an index past the end fills nothing.
  if (currentIndex < pooledObjects.size()) {
    fillList(pooledObjects[currentIndex], size);
  } else {
    platform::LogError("Object pool index " + std::to_string(currentIndex) +
                       " is past the last pool; " + templateName + " stays empty");
  }
  ++currentIndex;
}

void ObjectPoolingManager::fillList(PooledObject& pool, std::size_t size) {
  if (!pool.hasParent || !pool.poolHolder) {
    pool.poolHolder = world().CreateObject(pool.template_ + " Pool", &transform());
    pool.hasParent = true;
  }
  for (std::size_t i = 0; i < size; ++i) {
    GameObject* copy = MakeCopy(pool);
    if (!copy) return;  // an unknown template: the registry has logged it
    copy->transform().SetParent(&pool.poolHolder->transform());
    pool.pooledObjectList.emplace_back(copy);
  }
}

// Copies are built under an inactive staging object, so that a template stored active does not
// wake (and run its OnEnable) before it is switched off for the pool.
GameObject* ObjectPoolingManager::MakeCopy(PooledObject& pool) {
  if (!staging_) staging_ = world().CreateObject("Pool Staging", &transform(), false);
  GameObject* copy = world().templates().Instantiate(pool.source, &staging_->transform());
  if (!copy) return nullptr;
  copy->SetActive(false);
  copy->SetName(pool.template_);
  return copy;
}

GameObject* ObjectPoolingManager::getPooledObject(const std::string& templateName) {
  PooledObject* pool = nullptr;
  for (PooledObject& candidate : pooledObjects) {
    if (candidate.template_ == templateName) {
      pool = &candidate;
      break;
    }
  }
  if (pool) {
    for (const auto& object : pool->pooledObjectList)
      if (object && !object->activeInHierarchy()) return object.get();
  }
  if (!dynamic) return nullptr;
  if (pool) {
    fillList(*pool, dynamicIncraseAmount);
    // The newest copy (with a growth of 0, the last copy, even though it is in use).
    return pool->pooledObjectList.empty() ? nullptr : pool->pooledObjectList.back().get();
  }
  if (!useResourceFolder) {
    platform::LogError(
        "We are dynamic, but we could not find the object asked for(AndUseResourceFolder was "
        "false), so we returned null!");
    return nullptr;
  }
  return LoadFromResources(templateName);
}

// The packaged resources are the registered templates: a resource path is a registry name.
GameObject* ObjectPoolingManager::LoadFromResources(const std::string& templateName) {
  platform::LogInfo(
      "Searching resoruce folder for item now instead since we were unable to find a "
      "pooledObject of the name: " +
      templateName);
  const std::string path = filePath == kNoPrefix ? templateName : filePath + templateName;
  if (!world().templates().Has(path)) {
    platform::LogError("No template object in the resources at " + path);
    return nullptr;
  }
  CreatePoolFrom(templateName, path, resourceFolderObjectPoolAmount);
  const PooledObject& pool = pooledObjects.back();
  if (pool.pooledObjectList.empty()) return nullptr;
  return pool.pooledObjectList.front().get();
}
