// Params: the ordered, string-keyed parameters attached to one analytics event.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// An ordered set of event parameters. Keys are unique; `Set` on a present key replaces its value
/// in place, so a parameter keeps the position where it was first added. Values are strings.
class Params {
 public:
  using Entry = std::pair<std::string, std::string>;

  /// An empty set; reads as the SDK's factory (`Params::New().Set("Level_Id", name)`).
  static Params New() { return Params(); }

  /// Adds `key` at the end, or replaces its value where it stands; returns this set for chaining.
  Params& Set(const std::string& key, const std::string& value) &;
  Params&& Set(const std::string& key, const std::string& value) && {
    return std::move(Set(key, value));
  }

  /// The value of `key`, or nullptr when absent.
  const std::string* Find(const std::string& key) const;

  const std::vector<Entry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }

  friend bool operator==(const Params& a, const Params& b) { return a.entries_ == b.entries_; }

 private:
  std::vector<Entry> entries_;  // a handful per event: a linear scan beats a map here
};
