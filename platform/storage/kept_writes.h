// The writes a KeyValueStore holds that its backend has not taken yet: reads see them before the
// backend's entries, and a writable store writes them again, first, with its next write. Both
// backends keep theirs here (SQLite on desktop, IndexedDB in the browser).
#pragma once

#include <map>
#include <string>
#include <utility>

namespace platform {

// One key's value as a store holds it: an int, a string, or erased (the key was deleted). A
// value of a kind no backend writes (a damaged file) is kOther: the key exists, reads of it give
// the default.
struct StoredValue {
  enum class Kind { kErased, kInt, kString, kOther };
  Kind kind = Kind::kErased;
  int number = 0;
  std::string text;

  static StoredValue Int(int value) { return {Kind::kInt, value, {}}; }
  static StoredValue String(std::string value) { return {Kind::kString, 0, std::move(value)}; }
  static StoredValue Erased() { return {}; }

  bool Exists() const { return kind != Kind::kErased; }
  int IntOr(int def) const { return kind == Kind::kInt ? number : def; }
  std::string StringOr(const std::string& def) const { return kind == Kind::kString ? text : def; }
};

class KeptWrites {
 public:
  // Keeps value as key's unsaved write, in place of an earlier one.
  void Keep(const std::string& key, StoredValue value) { entries_[key] = std::move(value); }

  // A DeleteAll the backend did not take: the kept writes go with it, and when the backend holds
  // entries they are hidden from reads until an erase of them lands.
  void KeepDeleteAll(bool backendHoldsEntries) {
    entries_.clear();
    eraseAll_ = backendHoldsEntries;
  }

  // The backend's entries are to be erased before the kept writes land (an erase-all that did not
  // land, with what was written since kept): reads see the kept writes only.
  void EraseBackendFirst() { eraseAll_ = true; }

  // The unsaved write of key, or null.
  const StoredValue* Find(const std::string& key) const {
    auto found = entries_.find(key);
    return found != entries_.end() ? &found->second : nullptr;
  }

  // What a read of key sees: its kept write, else, unless the backend's entries are to be erased,
  // what backend(key) reads there (a StoredValue, erased when the backend has no such key).
  template <class Backend>
  StoredValue Read(const std::string& key, Backend&& backend) const {
    if (const StoredValue* kept = Find(key)) return *kept;
    if (eraseAll_) return StoredValue::Erased();
    return backend(key);
  }

  bool ErasesBackendFirst() const { return eraseAll_; }
  // By key: the order in which a backend writes them.
  const std::map<std::string, StoredValue>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty() && !eraseAll_; }

  // The backend took everything kept.
  void Clear() {
    entries_.clear();
    eraseAll_ = false;
  }

 private:
  std::map<std::string, StoredValue> entries_;
  bool eraseAll_ = false;  // the backend still holds entries that a DeleteAll removed
};

}  // namespace platform
