// Params: ordered event parameters with add-or-replace.
#include "publisher/params.h"

Params& Params::Set(const std::string& key, const std::string& value) & {
  for (Entry& entry : entries_) {
    if (entry.first == key) {
      entry.second = value;
      return *this;
    }
  }
  // Reached only when no entry holds the key, which keeps keys unique.
  entries_.emplace_back(key, value);
  return *this;
}

// The result points into entries_, so a later Set that appends can leave it dangling.
const std::string* Params::Find(const std::string& key) const {
  for (const Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}
