// Records kept as JSON text (and numbers) in the key-value store, read behind a guard: a value
// that cannot be read whole is logged (one line a read), defaults stand in for what could not be
// read, and the stored value is copied to a backup key before anything writes over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace platform {

// How a stored record was read.
enum class RecordRead {
  kMissing,     // no such key: the record is as it was
  kWhole,       // every field in the text was read
  kPartly,      // some fields or list elements could not be read and kept their values
  kUnreadable,  // nothing could be read (malformed, too deep, not an object, a number)
};

// The keys whose stored values could not be read whole, process-wide. Noted where records are
// read (the main thread); a save worker (SnapshotWriter) may write records too.
class StoredRecords {
 public:
  // Where a value that could not be read is kept: "<key>.unreadable.<unix seconds>"; when that
  // key is taken already, ".2", ".3", ... follow.
  static std::string BackupKey(const std::string& key, std::int64_t unixSeconds);

  // Notes that the value now stored under key was not read whole, and logs line as an error.
  static void NoteUnread(KeyValueStore& store, const std::string& key, const std::string& line);

  // To be called before key is written. When the value stored under key was noted and has not
  // changed since, copies it to a new backup key, logs where, and returns that key; otherwise
  // returns "". The note is dropped either way.
  static std::string KeepBeforeOverwrite(KeyValueStore& store, const std::string& key);
};

// Reads the record stored under key: what can be read is read (see FromJsonLenient); fields
// that could not be read keep record's values. A text that is not read whole is noted with
// StoredRecords and logged as one line, "<what>: <reason>", what defaulting to "<key> cannot be
// read".
template <class T>
RecordRead ReadRecord(KeyValueStore& store, const std::string& key, T& record,
                      std::string_view what = {});

// Writes a record's text under key, first keeping an unread stored value (KeepBeforeOverwrite).
// Every writer of a stored record goes through these. True when the write is durable (see
// KeyValueStore::SetString).
bool WriteRecordText(KeyValueStore& store, const std::string& key, const std::string& text);
template <class T>
bool WriteRecord(KeyValueStore& store, const std::string& key, const T& record) {
  return WriteRecordText(store, key, ToJson(record));
}
// Several records' texts in one transaction (KeyValueStore::SetStrings), each key's unread
// stored value kept first.
bool WriteRecordTexts(KeyValueStore& store,
                      const std::vector<std::pair<std::string, std::string>>& entries);

// An int stored under key, def when missing; a key holding text is noted (and def returned).
int ReadStoredInt(KeyValueStore& store, const std::string& key, int def);
bool WriteStoredInt(KeyValueStore& store, const std::string& key, int value);

namespace stored_record_detail {
std::string JoinProblems(const std::vector<std::string>& problems);
}

template <class T>
RecordRead ReadRecord(KeyValueStore& store, const std::string& key, T& record,
                      std::string_view what) {
  if (!store.HasKey(key)) return RecordRead::kMissing;
  const std::string prefix = what.empty() ? key + " cannot be read" : std::string(what);
  // A key holding a number reads as "" here, which is unreadable text.
  const std::string text = store.GetString(key);
  try {
    const std::vector<std::string> problems = FromJsonLenient(text, record);
    if (problems.empty()) return RecordRead::kWhole;
    StoredRecords::NoteUnread(store, key,
                              prefix + ": " + stored_record_detail::JoinProblems(problems) +
                                  "; these keep their defaults, the rest is read");
    return RecordRead::kPartly;
  } catch (const JsonError& error) {
    StoredRecords::NoteUnread(store, key, prefix + ": " + error.what() + "; the defaults are used");
    return RecordRead::kUnreadable;
  }
}

}  // namespace platform
