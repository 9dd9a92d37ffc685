// Placeholder web KeyValueStore: values in memory only (replaced by the IndexedDB backend).
#include <map>
#include <mutex>

#include "platform/storage/storage.h"

namespace platform {

const char* StoreModeName(StoreMode mode) {
  switch (mode) {
    case StoreMode::kWritable:
      return "writable";
    case StoreMode::kReadOnly:
      return "read-only";
    case StoreMode::kMemory:
      return "memory";
  }
  return "memory";
}

struct KeyValueStore::Impl {
  std::mutex mutex;
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
};

KeyValueStore::KeyValueStore(const std::string&) : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;
bool KeyValueStore::HasKey(const std::string& key) const {
  return impl_->ints.count(key) || impl_->strings.count(key);
}
int KeyValueStore::GetInt(const std::string& key, int def) const {
  auto f = impl_->ints.find(key);
  return f == impl_->ints.end() ? def : f->second;
}
std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
  auto f = impl_->strings.find(key);
  return f == impl_->strings.end() ? def : f->second;
}
bool KeyValueStore::SetInt(const std::string& key, int value) {
  impl_->strings.erase(key);
  impl_->ints[key] = value;
  return false;
}
bool KeyValueStore::SetString(const std::string& key, const std::string& value) {
  impl_->ints.erase(key);
  impl_->strings[key] = value;
  return false;
}
bool KeyValueStore::SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [k, v] : entries) SetString(k, v);
  return false;
}
void KeyValueStore::DeleteKey(const std::string& key) {
  impl_->ints.erase(key);
  impl_->strings.erase(key);
}
void KeyValueStore::DeleteAll() {
  impl_->ints.clear();
  impl_->strings.clear();
}
StoreMode KeyValueStore::Mode() const {
  return StoreMode::kMemory;
}
bool KeyValueStore::HasUnsavedWrites() const {
  return HasKey("") || !impl_->ints.empty() || !impl_->strings.empty();
}

}  // namespace platform
