// What every KeyValueStore backend keeps, whatever holds its entries: values and their kinds,
// deletion, DeleteAll, SetStrings, keys and values with any bytes, values surviving a reopen.
// Written once and run on each backend: the native test program on SQLite
// (tests/platform/storage/storage_test.cpp), the browser build's on IndexedDB (tests/web).
//
// A backend's test file defines a class with
//   static std::string NewPath(const std::string& name);  // a store path no test used before
//   static void BeforeReopen(const std::string& path);    // what was written is now stored
// (the browser's waits for its transactions and reloads the database from IndexedDB, so that a
// reopened store reads what the database holds, not what this run remembers), then
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, KeyValueStoreContract, testing::Types<ThatClass>);
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace store_contract {

using platform::KeyValueStore;

template <class Backend>
class KeyValueStoreContract : public testing::Test {
 protected:
  static std::string NewPath(const std::string& name) { return Backend::NewPath(name); }
  static void BeforeReopen(const std::string& path) { Backend::BeforeReopen(path); }
};

TYPED_TEST_SUITE_P(KeyValueStoreContract);

TYPED_TEST_P(KeyValueStoreContract, ValuesAndDeletionsSurviveReopening) {
  const std::string file = this->NewPath("kv.sqlite");
  {
    KeyValueStore store(file);
    store.SetInt("Currency", 250);
    store.SetString("Save_V2", R"({"Money":3})");
    store.SetInt("gone", 1);
    store.DeleteKey("gone");
    store.SetInt("Currency", 300);

    // Kept on return: a second store on the same path sees the write while the first is open.
    KeyValueStore other(file);
    EXPECT_EQ(other.GetInt("Currency"), 300);
  }
  this->BeforeReopen(file);
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("Currency"), 300);
  EXPECT_EQ(store.GetString("Save_V2"), R"({"Money":3})");
  EXPECT_FALSE(store.HasKey("gone"));
}

TYPED_TEST_P(KeyValueStoreContract, EachKeyHoldsOneKindAndMissingReadsGiveTheDefault) {
  struct Case {
    const char* name;
    std::function<void(KeyValueStore&)> write;
    bool has;
    int asInt;             // read with default -1
    std::string asString;  // read with default "def"
  };
  const Case cases[] = {
      {"missing", [](KeyValueStore&) {}, false, -1, "def"},
      {"int", [](KeyValueStore& s) { s.SetInt("k", 5); }, true, 5, "def"},
      {"zero int", [](KeyValueStore& s) { s.SetInt("k", 0); }, true, 0, "def"},
      {"smallest int", [](KeyValueStore& s) { s.SetInt("k", INT_MIN); }, true, INT_MIN, "def"},
      {"largest int", [](KeyValueStore& s) { s.SetInt("k", INT_MAX); }, true, INT_MAX, "def"},
      {"string", [](KeyValueStore& s) { s.SetString("k", "text"); }, true, -1, "text"},
      {"digits stay a string", [](KeyValueStore& s) { s.SetString("k", "12"); }, true, -1, "12"},
      {"empty string", [](KeyValueStore& s) { s.SetString("k", ""); }, true, -1, ""},
      {"int replaced by string",
       [](KeyValueStore& s) {
         s.SetInt("k", 4);
         s.SetString("k", "now text");
       },
       true, -1, "now text"},
      {"string replaced by int",
       [](KeyValueStore& s) {
         s.SetString("k", "text");
         s.SetInt("k", 9);
       },
       true, 9, "def"},
      {"deleted",
       [](KeyValueStore& s) {
         s.SetInt("k", 1);
         s.DeleteKey("k");
       },
       false, -1, "def"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = this->NewPath("kinds" + std::to_string(index++) + ".sqlite");
    {
      KeyValueStore store(file);
      c.write(store);
      // This run reads the same before and after a reopen.
      EXPECT_EQ(store.HasKey("k"), c.has);
      EXPECT_EQ(store.GetInt("k", -1), c.asInt);
      EXPECT_EQ(store.GetString("k", "def"), c.asString);
    }
    this->BeforeReopen(file);
    KeyValueStore store(file);
    EXPECT_EQ(store.HasKey("k"), c.has);
    EXPECT_EQ(store.GetInt("k", -1), c.asInt);
    EXPECT_EQ(store.GetString("k", "def"), c.asString);
  }
}

TYPED_TEST_P(KeyValueStoreContract, KeysAndValuesAreDataWithEveryByteKept) {
  const std::vector<std::string> keys = {
      "Art_1",
      "it's",
      "\"double\"",
      "'); DROP TABLE entries; --",
      "x' OR '1'='1",
      "%",
      "_",
      "",
      "line\nbreak",
      "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
      std::string("zero\0byte", 9),
      "\xFF\xFE not UTF-8 \x80",
  };
  const std::string value("a'b\"c\0d;--\xC3\xA9\xFF\x01", 15);
  const std::string file = this->NewPath("kv.sqlite");
  {
    KeyValueStore store(file);
    for (std::size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int>(i) + 10);
    store.SetString("value", value);
  }
  this->BeforeReopen(file);
  KeyValueStore store(file);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int>(i) + 10) << "key #" << i;
  }
  EXPECT_EQ(store.GetString("value"), value);
  // No pattern matching or injected conditions.
  EXPECT_FALSE(store.HasKey("Art_"));
  EXPECT_FALSE(store.HasKey("y' OR '1'='1"));
  EXPECT_FALSE(store.HasKey("zero"));
  store.DeleteKey("%");
  EXPECT_FALSE(store.HasKey("%"));
  EXPECT_TRUE(store.HasKey("_"));
  EXPECT_TRUE(store.HasKey("Art_1"));
}

TYPED_TEST_P(KeyValueStoreContract, DeleteAllEmptiesTheStoreForGood) {
  const std::string file = this->NewPath("kv.sqlite");
  {
    KeyValueStore store(file);
    store.SetInt("a", 1);
  }
  this->BeforeReopen(file);
  {
    KeyValueStore store(file);
    store.SetString("b", "two");
    store.DeleteAll();  // what was stored before this run and what it wrote
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    store.SetInt("c", 3);  // written after the erase, kept by it
  }
  this->BeforeReopen(file);
  KeyValueStore store(file);
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_EQ(store.GetInt("c"), 3);
  store.SetInt("after", 4);
  EXPECT_EQ(store.GetInt("after"), 4);
}

TYPED_TEST_P(KeyValueStoreContract, SetStringsWritesEveryEntryInOneStep) {
  const std::string file = this->NewPath("kv.sqlite");
  {
    KeyValueStore store(file);
    store.SetInt("Art_heart", 7);  // a key changes kind when a batch writes it
    store.SetString("Save_V2", "old");
    EXPECT_TRUE(store.SetStrings(
        {{"Art_heart", "[1,2]"}, {"Save_V2", "new"}, {"twice", "a"}, {"twice", "b"}}));
    EXPECT_TRUE(store.SetStrings({})) << "an empty batch writes nothing and succeeds";
    // Another store on the same path sees the whole batch.
    KeyValueStore other(file);
    EXPECT_EQ(other.GetString("Art_heart"), "[1,2]");
    EXPECT_EQ(other.GetInt("Art_heart", -1), -1);
  }
  this->BeforeReopen(file);
  KeyValueStore store(file);
  EXPECT_EQ(store.GetString("Art_heart"), "[1,2]");
  EXPECT_EQ(store.GetString("Save_V2"), "new");
  EXPECT_EQ(store.GetString("twice"), "b") << "the last value of a key named twice wins";
  EXPECT_FALSE(store.HasUnsavedWrites()) << "a store just opened owes nothing";
}

TYPED_TEST_P(KeyValueStoreContract, OpensWritableAndModesHaveTheirNames) {
  KeyValueStore store(this->NewPath("kv.sqlite"));
  EXPECT_EQ(store.Mode(), platform::StoreMode::kWritable);
  EXPECT_FALSE(store.HasUnsavedWrites());
  EXPECT_STREQ(platform::StoreModeName(platform::StoreMode::kWritable), "writable");
  EXPECT_STREQ(platform::StoreModeName(platform::StoreMode::kReadOnly), "read-only");
  EXPECT_STREQ(platform::StoreModeName(platform::StoreMode::kMemory), "memory");
}

REGISTER_TYPED_TEST_SUITE_P(KeyValueStoreContract, ValuesAndDeletionsSurviveReopening,
                            EachKeyHoldsOneKindAndMissingReadsGiveTheDefault,
                            KeysAndValuesAreDataWithEveryByteKept, DeleteAllEmptiesTheStoreForGood,
                            SetStringsWritesEveryEntryInOneStep,
                            OpensWritableAndModesHaveTheirNames);

}  // namespace store_contract
