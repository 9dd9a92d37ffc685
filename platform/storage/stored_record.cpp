// StoredRecords: the notes on stored values that could not be read, their backup keys, and the
// guarded reads and writes of ints and record texts.
#include "platform/storage/stored_record.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/core/log.h"

namespace platform {

namespace {

// A stored value as it can be compared and copied: a key holds either text or an int.
struct StoredValueCopy {
  bool isText = true;
  std::string text;
  int number = 0;
  friend bool operator==(const StoredValueCopy&, const StoredValueCopy&) = default;
};

std::optional<StoredValueCopy> CopyStoredValue(const KeyValueStore& store, const std::string& key) {
  if (!store.HasKey(key)) return std::nullopt;
  // GetString gives its default for a key holding an int: two defaults tell the kinds apart.
  const std::string first = store.GetString(key, "\001a");
  if (first == store.GetString(key, "\001b")) return StoredValueCopy{true, first, 0};
  return StoredValueCopy{false, "", store.GetInt(key, 0)};
}

struct UnreadNotes {
  std::mutex mutex;
  std::map<std::pair<const KeyValueStore*, std::string>, StoredValueCopy> notes;
};

UnreadNotes& Notes() {
  static UnreadNotes notes;
  return notes;
}

std::int64_t UnixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string StoredRecords::BackupKey(const std::string& key, std::int64_t unixSeconds) {
  return key + ".unreadable." + std::to_string(unixSeconds);
}

void StoredRecords::NoteUnread(KeyValueStore& store, const std::string& key,
                               const std::string& line) {
  LogError(line);
  std::optional<StoredValueCopy> value = CopyStoredValue(store, key);
  if (!value) return;
  UnreadNotes& all = Notes();
  std::lock_guard<std::mutex> lock(all.mutex);
  all.notes[{&store, key}] = std::move(*value);
}

std::string StoredRecords::KeepBeforeOverwrite(KeyValueStore& store, const std::string& key) {
  std::optional<StoredValueCopy> noted;
  {
    UnreadNotes& all = Notes();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.notes.find({&store, key});
    if (found == all.notes.end()) return "";
    noted = std::move(found->second);
    all.notes.erase(found);
  }
  // Changed since it was noted (written by someone else, another data folder): nothing to keep.
  if (CopyStoredValue(store, key) != noted) return "";
  const std::string base = BackupKey(key, UnixSecondsNow());
  std::string backup = base;
  for (int n = 2; store.HasKey(backup); ++n) backup = base + "." + std::to_string(n);
  if (noted->isText) {
    store.SetString(backup, noted->text);
  } else {
    store.SetInt(backup, noted->number);
  }
  LogError(key + " held a value that could not be read; it is kept under \"" + backup +
           "\" before " + key + " is written");
  return backup;
}

bool WriteRecordText(KeyValueStore& store, const std::string& key, const std::string& text) {
  StoredRecords::KeepBeforeOverwrite(store, key);
  return store.SetString(key, text);
}

bool WriteRecordTexts(KeyValueStore& store,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& entry : entries) StoredRecords::KeepBeforeOverwrite(store, entry.first);
  return store.SetStrings(entries);
}

int ReadStoredInt(KeyValueStore& store, const std::string& key, int def) {
  std::optional<StoredValueCopy> value = CopyStoredValue(store, key);
  if (!value) return def;
  if (!value->isText) return value->number;
  StoredRecords::NoteUnread(
      store, key, key + " holds text where a number belongs; " + std::to_string(def) + " is used");
  return def;
}

bool WriteStoredInt(KeyValueStore& store, const std::string& key, int value) {
  StoredRecords::KeepBeforeOverwrite(store, key);
  return store.SetInt(key, value);
}

namespace stored_record_detail {

std::string JoinProblems(const std::vector<std::string>& problems) {
  // A few are enough to see what went wrong; a list of thousands would flood the log.
  constexpr std::size_t kShown = 5;
  std::string joined;
  for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) {
    if (!joined.empty()) joined += "; ";
    joined += problems[i];
  }
  if (problems.size() > kShown)
    joined += "; and " + std::to_string(problems.size() - kShown) + " more";
  return joined;
}

}  // namespace stored_record_detail

}  // namespace platform
