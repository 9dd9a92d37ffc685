// Stored records read behind a guard: what can be read is read, an unread value is logged and
// kept under a backup key before anything writes over it; ints stored under text keys.
#include "platform/storage/stored_record.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/storage/storage.h"

namespace {

using platform::RecordRead;

// The bad items case spoils one field of one element: "count":"many" still gives an item named x,
// while a bare 3 in the list gives no item at all.
struct GuardedItem {
  std::string name;
  int count = -1;
  TESSERA_JSON_RECORD(GuardedItem, name, count)
};

// The defaults of money and on differ from every value the case texts carry for them, so a 7 or a
// true after a read shows that the field was left alone.
struct GuardedRecord {
  std::vector<std::string> ids;
  std::vector<GuardedItem> items;
  int money = 7;
  bool on = true;
  TESSERA_JSON_RECORD(GuardedRecord, ids, items, money, on)
};

constexpr const char* kGuardedKey = "GuardedRecord";

// Whole seconds, the step in which FindBackup walks through the possible backup keys.
std::int64_t GuardedNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The backup key written between two moments, or "" when there is none.
std::string FindBackup(const std::string& key, std::int64_t from, std::int64_t to) {
  // Both ends count: a write that starts and finishes in one second gives from == to, and that
  // second's key is still tried. Only the plain key of each second is looked up, not numbered ones
  // such as ".2".
  for (std::int64_t t = from; t <= to; ++t) {
    const std::string backup = platform::StoredRecords::BackupKey(key, t);
    if (platform::Store().HasKey(backup)) return backup;
  }
  return "";
}

class StoredRecordTest : public ::testing::Test {
 protected:
  // Emptied before as well as after each test, since the store is reached through a global call
  // and a leftover value or backup would change what the next test finds.
  void SetUp() override { platform::Store().DeleteAll(); }
  void TearDown() override { platform::Store().DeleteAll(); }
};

TEST_F(StoredRecordTest, ReadsWhatCanBeReadAndSaysHow) {
  struct Case {
    const char* name;
    const char* text;
    RecordRead read;
    std::vector<std::string> ids;
    std::vector<std::string> itemNames;
    int money;
    bool on;
  };
  // The brackets balance, so only the nesting can make this text unreadable: 65 lists, and one
  // level more for the object around them.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  // Kept in a named string because the case table holds only its c_str() pointer, which must stay
  // valid through the loop.
  const std::string deepMember = R"({"money":3,"ids":)" + deep + "}";
  // A member that is absent or unknown still counts as a whole read. A wrong list element is
  // dropped and its neighbours stay, so ["a",2,"c"] gives a and c; a wrong value leaves its field
  // as it was. An unreadable text changes no field, even where a good one comes before the damage.
  const Case cases[] = {
      {"whole",
       R"({"ids":["a","b"],"money":5,"on":false,"extra":[1]})",
       RecordRead::kWhole,
       {"a", "b"},
       {},
       5,
       false},
      {"money as text",
       R"({"ids":["a"],"money":"12","on":false})",
       RecordRead::kPartly,
       {"a"},
       {},
       7,
       false},
      {"one id a number",
       R"({"ids":["a",2,"c"],"money":1})",
       RecordRead::kPartly,
       {"a", "c"},
       {},
       1,
       true},
      {"ids not a list", R"({"ids":"a","money":1})", RecordRead::kPartly, {"old"}, {}, 1, true},
      {"item field wrong",
       R"({"items":[{"name":"x","count":"many"},3,{"name":"y"}]})",
       RecordRead::kPartly,
       {"old"},
       {"x", "y"},
       7,
       true},
      {"malformed", R"({"ids":["a"],"money":5)", RecordRead::kUnreadable, {"old"}, {}, 7, true},
      {"empty", "", RecordRead::kUnreadable, {"old"}, {}, 7, true},
      {"not an object", R"(["a"])", RecordRead::kUnreadable, {"old"}, {}, 7, true},
      {"too deep", deepMember.c_str(), RecordRead::kUnreadable, {"old"}, {}, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Store().SetString(kGuardedKey, c.text);
    GuardedRecord record;
    // A start value other than the empty default tells a list left alone from one that was
    // cleared.
    record.ids = {"old"};
    // A new capture each round keeps an earlier case's error out of this case's check.
    platform::LogCapture log;
    EXPECT_EQ(platform::ReadRecord(platform::Store(), kGuardedKey, record), c.read);
    EXPECT_EQ(record.ids, c.ids);
    std::vector<std::string> names;
    for (const GuardedItem& item : record.items) names.push_back(item.name);
    EXPECT_EQ(names, c.itemNames);
    EXPECT_EQ(record.money, c.money);
    EXPECT_EQ(record.on, c.on);
    EXPECT_EQ(log.Contains(platform::LogLevel::Error, kGuardedKey), c.read != RecordRead::kWhole);
    EXPECT_EQ(platform::Store().GetString(kGuardedKey), c.text) << "reading writes nothing";
    // The next round sets its text directly, not through WriteRecord, so the unread text is dealt
    // with here instead of staying noted.
    platform::StoredRecords::KeepBeforeOverwrite(platform::Store(), kGuardedKey);  // next case
  }
}

TEST_F(StoredRecordTest, AMissingKeyLeavesTheRecordAndLogsNothing) {
  GuardedRecord record;
  // 99 is not the default 7, so a reset to defaults would show as well.
  record.money = 99;
  platform::LogCapture log;
  EXPECT_EQ(platform::ReadRecord(platform::Store(), kGuardedKey, record), RecordRead::kMissing);
  EXPECT_EQ(record.money, 99);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StoredRecordTest, AnUnreadTextIsKeptUnderABackupKeyBeforeTheFirstWriteOnly) {
  const std::string unread = R"({"ids":["a","b"],"money":"250"})";
  platform::Store().SetString(kGuardedKey, unread);
  GuardedRecord record;
  // Money is text here, so the record holds the two ids and the default money; the rest of the
  // test needs this unread value.
  ASSERT_EQ(platform::ReadRecord(platform::Store(), kGuardedKey, record), RecordRead::kPartly);

  const std::int64_t before = GuardedNow();
  // Started after the read, so the error found below comes from the write.
  platform::LogCapture log;
  platform::WriteRecord(platform::Store(), kGuardedKey, record);
  const std::string backup = FindBackup(kGuardedKey, before, GuardedNow());
  ASSERT_FALSE(backup.empty());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(backup.rfind(std::string(kGuardedKey) + ".unreadable.", 0), 0u);
  EXPECT_EQ(platform::Store().GetString(backup), unread);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, backup)) << "the backup is logged";
  EXPECT_EQ(platform::FromJson<GuardedRecord>(platform::Store().GetString(kGuardedKey)).ids,
            (std::vector<std::string>{"a", "b"}));

  // The new text was written by us: later writes replace it without another copy.
  log.Clear();
  record.money = 1;
  platform::WriteRecord(platform::Store(), kGuardedKey, record);
  // Backup keys contain "unreadable", so logging a second copy would be caught here.
  EXPECT_FALSE(log.Contains("unreadable"));
  EXPECT_EQ(platform::Store().GetString(backup), unread);
}

TEST_F(StoredRecordTest, ASecondBackupInTheSameSecondTakesTheNextFreeKey) {
  const std::int64_t before = GuardedNow();
  std::vector<std::string> backups;
  // None of these is JSON, so each round leaves an unread value, and the call returns the key it
  // was kept under.
  for (const char* text : {"first", "second", "third"}) {
    platform::Store().SetString(kGuardedKey, text);
    GuardedRecord record;
    platform::ReadRecord(platform::Store(), kGuardedKey, record);
    backups.push_back(platform::StoredRecords::KeepBeforeOverwrite(platform::Store(), kGuardedKey));
  }
  const std::int64_t after = GuardedNow();
  for (const std::string& backup : backups) ASSERT_FALSE(backup.empty());
  EXPECT_NE(backups[0], backups[1]);
  EXPECT_NE(backups[1], backups[2]);
  EXPECT_NE(backups[0], backups[2]);
  // If the second changed on the way, the change could fall between any two copies, so only their
  // being different can be checked.
  if (before == after) {  // all three in one second: numbered after the first
    EXPECT_EQ(backups[1], backups[0] + ".2");
    EXPECT_EQ(backups[2], backups[0] + ".3");
  }
  EXPECT_EQ(platform::Store().GetString(backups[0]), "first");
  EXPECT_EQ(platform::Store().GetString(backups[2]), "third");
}

TEST_F(StoredRecordTest, AValueChangedSinceItWasNotedIsNotCopied) {
  platform::Store().SetString(kGuardedKey, "broken");
  GuardedRecord record;
  platform::ReadRecord(platform::Store(), kGuardedKey, record);
  platform::Store().SetString(kGuardedKey, R"({"money":3})");  // someone else wrote it meanwhile
  // The store no longer holds the noted "broken", so there is nothing to save and the returned key
  // is empty.
  EXPECT_EQ(platform::StoredRecords::KeepBeforeOverwrite(platform::Store(), kGuardedKey), "");
}

TEST_F(StoredRecordTest, NumbersUnderRecordKeysAndTextUnderNumberKeysAreKeptToo) {
  // A record key holding an int reads as unreadable text; its int is what the backup keeps.
  platform::Store().SetInt(kGuardedKey, 5);
  GuardedRecord record;
  EXPECT_EQ(platform::ReadRecord(platform::Store(), kGuardedKey, record), RecordRead::kUnreadable);
  const std::string recordBackup =
      platform::StoredRecords::KeepBeforeOverwrite(platform::Store(), kGuardedKey);
  ASSERT_FALSE(recordBackup.empty());
  // The fallback -1 would show a backup that is missing or not stored as an int.
  EXPECT_EQ(platform::Store().GetInt(recordBackup, -1), 5);

  // An int key holding text reads as the default and keeps the text before it is written.
  platform::Store().SetString("GuardedCount", "12 coins");
  platform::Store().SetInt("GuardedOther", 4);
  platform::LogCapture log;
  // The leading 12 is not picked out of "12 coins"; the caller's default 3 comes back.
  EXPECT_EQ(platform::ReadStoredInt(platform::Store(), "GuardedCount", 3), 3);
  EXPECT_EQ(platform::ReadStoredInt(platform::Store(), "GuardedOther", 3), 4);
  EXPECT_EQ(platform::ReadStoredInt(platform::Store(), "GuardedMissing", 3), 3);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "GuardedCount"));
  EXPECT_FALSE(log.Contains("GuardedOther"));
  const std::int64_t before = GuardedNow();
  // The write makes the backup by itself, with no separate KeepBeforeOverwrite call.
  platform::WriteStoredInt(platform::Store(), "GuardedCount", 1);
  const std::string intBackup = FindBackup("GuardedCount", before, GuardedNow());
  ASSERT_FALSE(intBackup.empty());
  EXPECT_EQ(platform::Store().GetString(intBackup), "12 coins");
  EXPECT_EQ(platform::Store().GetInt("GuardedCount", -1), 1);
}

}  // namespace
