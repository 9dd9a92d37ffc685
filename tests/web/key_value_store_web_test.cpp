// The key-value store on IndexedDB, run under node by run_store_tests.js: the contract every
// backend keeps, and what only the browser's store does (its transactions, kept writes when one
// fails, the flush when the page is hidden, memory mode without a database). A test waits for
// IndexedDB's events by letting the event loop run (emscripten_sleep, through Asyncify).
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/key_value_store_contract.h"
#include "platform/storage/storage.h"

// The page's side of these tests (JavaScript, which clang-format would take apart).
// clang-format off
EM_JS(int, tessera_test_have_indexeddb, (), { return typeof indexedDB !== 'undefined' ? 1 : 0; });

EM_JS(char*, tessera_test_default_database, (), {
  var text = TesseraStore.defaultDatabase;
  var size = lengthBytesUTF8(text) + 1;
  var pointer = _malloc(size);
  stringToUTF8(text, pointer, size);
  return pointer;
});

EM_JS(int, tessera_test_database_idle, (const char* name), {
  var database = TesseraStore.databases.get(UTF8ToString(name));
  return !database || (!database.open.size && !database.waiting.length) ? 1 : 0;
});

EM_JS(void, tessera_test_start_reload, (const char* name), {
  globalThis.tesseraReloaded = false;
  TesseraStore.reload(UTF8ToString(name)).then(function() { globalThis.tesseraReloaded = true; });
});

EM_JS(int, tessera_test_reloaded, (), { return globalThis.tesseraReloaded ? 1 : 0; });

EM_JS(void, tessera_test_start_read, (const char* name, const char* keyText), {
  globalThis.tesseraRead = null;
  var request = indexedDB.open(UTF8ToString(name));
  var key = UTF8ToString(keyText);
  request.onupgradeneeded = function() {
    request.transaction.abort();
  };
  request.onerror = function(event) {
    event.preventDefault();
    globalThis.tesseraRead = 'no database';
  };
  request.onsuccess = function() {
    var db = request.result;
    var get = db.transaction('entries', 'readonly').objectStore('entries').get(key);
    get.onsuccess = function() {
      var value = get.result;
      globalThis.tesseraRead = value === undefined
          ? 'missing' : (typeof value === 'number' ? 'int ' : 'string ') + value;
      db.close();
    };
  };
});

EM_JS(char*, tessera_test_take_read, (), {
  var text = globalThis.tesseraRead;
  if (text === null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var pointer = _malloc(size);
  stringToUTF8(text, pointer, size);
  return pointer;
});

// Counts readwrite transactions and commit() calls; aborts the transaction of a refused put or
// clear once its request has succeeded; refuses to begin readwrite transactions when told to.
EM_JS(void, tessera_test_install_spy, (), {
  if (!globalThis.tesseraSpy) {
    var spy = globalThis.tesseraSpy =
        {readwrite: 0, commits: 0, refuse: null, refuseClear: false, refuseBegin: false};
    var transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function(names, mode) {
      if (mode === 'readwrite' && spy.refuseBegin) {
        throw new DOMException('refused by the test', 'InvalidStateError');
      }
      if (mode === 'readwrite') ++spy.readwrite;
      return transaction.apply(this, arguments);
    };
    var commit = IDBTransaction.prototype.commit;
    IDBTransaction.prototype.commit = function() {
      ++spy.commits;
      return commit.apply(this, arguments);
    };
    var abortOnSuccess = function(request, tx) {
      request.addEventListener('success', function() { tx.abort(); });
    };
    var put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function(value, key) {
      var request = put.apply(this, arguments);
      if (spy.refuse && spy.refuse(key, value)) abortOnSuccess(request, this.transaction);
      return request;
    };
    var clear = IDBObjectStore.prototype.clear;
    IDBObjectStore.prototype.clear = function() {
      var request = clear.apply(this, arguments);
      if (spy.refuseClear) abortOnSuccess(request, this.transaction);
      return request;
    };
  }
  globalThis.tesseraSpy.refuse = null;
  globalThis.tesseraSpy.refuseClear = false;
  globalThis.tesseraSpy.refuseBegin = false;
});

EM_JS(int, tessera_test_readwrites, (), { return globalThis.tesseraSpy.readwrite; });
EM_JS(int, tessera_test_commits, (), { return globalThis.tesseraSpy.commits; });

EM_JS(void, tessera_test_refuse, (const char* keyText, const char* valueText), {
  var key = keyText ? UTF8ToString(keyText) : null;
  var value = valueText ? UTF8ToString(valueText) : null;
  globalThis.tesseraSpy.refuse = key === null ? null : function(k, v) {
    return k === key && (value === null || v === value);
  };
});

EM_JS(void, tessera_test_refuse_clear, (int refused),
      { globalThis.tesseraSpy.refuseClear = !!refused; });

EM_JS(void, tessera_test_refuse_begin, (int refused), {
  globalThis.tesseraSpy.refuseBegin = !!refused;
});

EM_JS(int, tessera_test_has_document, (), { return typeof document !== 'undefined' ? 1 : 0; });

EM_JS(void, tessera_test_set_hidden, (int hidden), {
  if (typeof document === 'undefined') return;
  document.visibilityState = hidden ? 'hidden' : 'visible';
  document.dispatchEvent(new Event('visibilitychange'));
});

EM_JS(void, tessera_test_page_hide, (), { dispatchEvent(new Event('pagehide')); });
EM_JS(void, tessera_test_page_show, (), { dispatchEvent(new Event('pageshow')); });

// A database of the store at version, with Currency = 4200 and entries of forms the store
// does not write (a fraction, an int past 32 bits, an object, a number as key).
EM_JS(void, tessera_test_make_database, (const char* name, int version), {
  globalThis.tesseraMade = false;
  var request = indexedDB.open(UTF8ToString(name), version);
  request.onupgradeneeded = function() {
    var entries = request.result.createObjectStore('entries');
    entries.put(4200, 'Currency');
    entries.put(1.5, 'Price');
    entries.put(Math.pow(2, 40), 'Big');
    entries.put({Money: 3}, 'Save_V2');
    entries.put('text', 12);
  };
  request.onsuccess = function() {
    request.result.close();
    globalThis.tesseraMade = true;
  };
});

EM_JS(int, tessera_test_database_made, (), { return globalThis.tesseraMade ? 1 : 0; });
// clang-format on

namespace {

using platform::KeyValueStore;
using platform::LogCapture;
using platform::LogLevel;
using platform::StoreMode;

bool secondModule = false;  // the harness's second instance of this program

bool HaveIndexedDb() {
  return tessera_test_have_indexeddb() != 0;
}

std::string DatabaseOf(const std::string& path) {
  return "tessera:" + path;
}

// Lets the event loop run, where IndexedDB's events arrive, until done() or about ten seconds.
template <class Done>
bool RunEventsUntil(Done done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    emscripten_sleep(1);
  }
  return done();
}

// Takes a string the page's side made with _malloc.
std::string TakeJsString(char* text) {
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// No transaction of path's database is running or waiting on the page's side.
bool DatabaseIdle(const std::string& path) {
  return tessera_test_database_idle(DatabaseOf(path).c_str()) != 0;
}

// Once path's transactions are done, reads its database again from IndexedDB, so that a store
// opened next reads what the database holds rather than what this run remembers.
void ReloadFromIndexedDb(const std::string& path) {
  tessera_test_start_reload(DatabaseOf(path).c_str());
  ASSERT_TRUE(RunEventsUntil([] { return tessera_test_reloaded() != 0; }))
      << "the database was not read again";
}

// What IndexedDB holds under key in path's database, read on a connection of its own (keys in
// these tests are plain text): "int 5", "string text", "missing", or "no database".
std::string InIndexedDb(const std::string& path, const std::string& key) {
  tessera_test_start_read(DatabaseOf(path).c_str(), key.c_str());
  char* text = nullptr;
  if (!RunEventsUntil([&] { return (text = tessera_test_take_read()) != nullptr; }))
    return "no answer";
  return TakeJsString(text);
}

// The contract, on IndexedDB: each test's stores in databases of their own.
class IndexedDbStores {
 public:
  static std::string NewPath(const std::string& name) {
    static int count = 0;
    return "/contract/" + std::to_string(count++) + "/" + name;
  }
  static void BeforeReopen(const std::string& path) { ReloadFromIndexedDb(path); }
};

}  // namespace

namespace store_contract {
INSTANTIATE_TYPED_TEST_SUITE_P(IndexedDb, KeyValueStoreContract, testing::Types<IndexedDbStores>);
}  // namespace store_contract

namespace {

// Counts the readwrite transactions begun and the commit() calls, and makes IndexedDB refuse
// what a test names: a transaction that puts a refused key (with the refused value, when one is
// named) or clears the store is aborted once its request has succeeded, so it fails after the
// write returned, as on a full quota.
class WebStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveIndexedDb()) GTEST_SKIP() << "no IndexedDB here";
    tessera_test_install_spy();
  }
  void TearDown() override {
    if (HaveIndexedDb()) Refuse(nullptr);
    SetHidden(false);
  }

  static std::string NewPath() {
    static int count = 0;
    return "/web-store/" + std::to_string(count++) + "/store.sqlite";
  }
  static int ReadwriteTransactions() { return tessera_test_readwrites(); }
  static int Commits() { return tessera_test_commits(); }
  // Refuses every put of key (of value too, when given); nullptr refuses nothing.
  static void Refuse(const char* key, const char* value = nullptr) {
    tessera_test_refuse(key, value);
  }
  static void RefuseClear(bool refused) { tessera_test_refuse_clear(refused); }
  // Makes IndexedDB refuse to begin readwrite transactions, as a closing database does.
  static void RefuseToBegin(bool refused) { tessera_test_refuse_begin(refused); }
  // The page stub of the harness: hides or shows the page, with the events a browser sends.
  static bool CanHide() { return tessera_test_has_document() != 0; }
  static void SetHidden(bool hidden) { tessera_test_set_hidden(hidden); }
  static void SendPageHide() { tessera_test_page_hide(); }
  static void SendPageShow() { tessera_test_page_show(); }
  static bool Settled(const std::string& path) {
    return RunEventsUntil([&] { return DatabaseIdle(path); });
  }
  static int ErrorLines(const LogCapture& capture) {
    int lines = 0;
    for (const platform::LogLine& line : capture.Lines()) lines += line.level == LogLevel::Error;
    return lines;
  }
};

TEST_F(WebStoreTest, EachWriteIsOneTransactionIssuedInCallOrder) {
  const std::string path = NewPath();
  KeyValueStore store(path);
  ASSERT_EQ(store.Mode(), StoreMode::kWritable);
  const int before = ReadwriteTransactions();
  EXPECT_TRUE(store.SetInt("k", 1)) << "a write handed to IndexedDB returns true";
  EXPECT_TRUE(store.HasUnsavedWrites()) << "until its transaction has committed";
  store.SetInt("k", 2);
  store.SetString("gone", "x");
  store.DeleteKey("gone");
  EXPECT_TRUE(store.SetStrings({{"Save_V2", "{}"}, {"Art_heart", "[1]"}, {"Art_star", "[2]"}}));
  store.SetInt("k", 3);
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  // (A new database's first writes wait for it to be created, then go in order.)
  EXPECT_EQ(ReadwriteTransactions() - before, 6) << "one transaction a write, one a batch";
  EXPECT_EQ(InIndexedDb(path, "k"), "int 3") << "the last write landed last";
  EXPECT_EQ(InIndexedDb(path, "gone"), "missing");
  EXPECT_EQ(InIndexedDb(path, "Art_star"), "string [2]");

  const int open = ReadwriteTransactions();
  store.DeleteAll();
  store.SetInt("after", 4);
  EXPECT_EQ(ReadwriteTransactions() - open, 2) << "issued at once on an open database";
  EXPECT_TRUE(store.HasUnsavedWrites());
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "k"), "missing");
  EXPECT_EQ(InIndexedDb(path, "after"), "int 4");
}

TEST_F(WebStoreTest, ATransactionThatFailsIsKeptAndWrittenFirstWithTheNextWrite) {
  const std::string path = NewPath();
  KeyValueStore store(path);
  ASSERT_TRUE(store.SetInt("Currency", 10));
  ASSERT_TRUE(Settled(path));
  Refuse("Save_V2");
  LogCapture capture;
  EXPECT_TRUE(store.SetString("Save_V2", "v1")) << "issued: the failure comes later";
  ASSERT_TRUE(Settled(path));
  EXPECT_TRUE(store.HasUnsavedWrites()) << "the failed write is kept";
  EXPECT_TRUE(capture.Contains(LogLevel::Error, path)) << "and the failure logged";
  EXPECT_EQ(store.GetString("Save_V2"), "v1") << "this run still reads what it wrote";
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "missing");

  Refuse(nullptr);
  const int before = ReadwriteTransactions();
  EXPECT_TRUE(store.SetInt("Currency", 11));
  EXPECT_EQ(ReadwriteTransactions() - before, 1) << "the kept write goes with the next one";
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string v1");
  EXPECT_EQ(InIndexedDb(path, "Currency"), "int 11");
}

// A write that cannot even be issued returns false and is kept; it goes with the next write.
TEST_F(WebStoreTest, AWriteThatCannotBeIssuedReturnsFalseAndIsKept) {
  const std::string path = NewPath();
  KeyValueStore store(path);
  ASSERT_TRUE(store.SetInt("Currency", 1));
  ASSERT_TRUE(Settled(path));
  // A refused transaction is still running when the next write of its key cannot be issued:
  // that newer value stays the one kept.
  Refuse("Currency", nullptr);
  EXPECT_TRUE(store.SetInt("Currency", 2));
  RefuseToBegin(true);
  LogCapture capture;
  EXPECT_FALSE(store.SetInt("Currency", 3));
  EXPECT_FALSE(store.SetStrings({{"Save_V2", "{}"}}));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, path));
  ASSERT_TRUE(Settled(path));
  EXPECT_EQ(store.GetInt("Currency"), 3);
  EXPECT_EQ(store.GetString("Save_V2"), "{}");
  EXPECT_TRUE(store.HasUnsavedWrites());
  EXPECT_EQ(InIndexedDb(path, "Currency"), "int 1");

  RefuseToBegin(false);
  Refuse(nullptr);
  EXPECT_TRUE(store.SetInt("other", 4));
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Currency"), "int 3") << "the newest value, not the failed one";
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string {}");
  EXPECT_EQ(InIndexedDb(path, "other"), "int 4");
}

// A key written again before its failed transaction was noticed: the retry writes what the key
// holds now, never the older value that failed.
TEST_F(WebStoreTest, AFailedWriteNeverBringsBackAnOlderValue) {
  const std::string path = NewPath();
  KeyValueStore store(path);
  Refuse("Save_V2", "old");
  store.SetString("Save_V2", "old");
  store.SetString("Save_V2", "new");  // a transaction of its own, after the refused one
  ASSERT_TRUE(Settled(path));
  EXPECT_TRUE(store.HasUnsavedWrites());
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string new");
  store.SetInt("other", 1);
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string new");
  EXPECT_EQ(store.GetString("Save_V2"), "new");
}

TEST_F(WebStoreTest, ABatchLandsWholeOrIsKeptWhole) {
  const std::string path = NewPath();
  KeyValueStore store(path);
  Refuse("Save_V2");
  EXPECT_TRUE(store.SetStrings({{"Art_heart", "[1,2]"}, {"Save_V2", "{}"}}));
  ASSERT_TRUE(Settled(path));
  EXPECT_EQ(InIndexedDb(path, "Art_heart"), "missing") << "the batch's other entry went too";
  EXPECT_EQ(store.GetString("Art_heart"), "[1,2]");
  EXPECT_TRUE(store.HasUnsavedWrites());
  Refuse(nullptr);
  EXPECT_TRUE(store.SetStrings({{"other", "x"}}));
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Art_heart"), "string [1,2]");
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string {}");
  EXPECT_EQ(InIndexedDb(path, "other"), "string x");
}

// An erase of everything that failed, while a later write landed: the retry erases again and
// writes back what was written since.
TEST_F(WebStoreTest, AFailedDeleteAllIsWrittenAgainWithWhatCameAfter) {
  const std::string path = NewPath();
  KeyValueStore store(path);
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  ASSERT_TRUE(Settled(path));
  RefuseClear(true);
  store.DeleteAll();
  store.SetInt("c", 3);
  ASSERT_TRUE(Settled(path));
  EXPECT_TRUE(store.HasUnsavedWrites());
  EXPECT_EQ(InIndexedDb(path, "a"), "int 1") << "the erase did not land";
  EXPECT_FALSE(store.HasKey("a"));
  RefuseClear(false);
  store.SetInt("d", 4);
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "a"), "missing");
  EXPECT_EQ(InIndexedDb(path, "b"), "missing");
  EXPECT_EQ(InIndexedDb(path, "c"), "int 3");
  EXPECT_EQ(InIndexedDb(path, "d"), "int 4");
}

TEST_F(WebStoreTest, HidingThePageWritesWhatIsKeptAndCommitsAtOnce) {
  if (!CanHide()) GTEST_SKIP() << "no page stub: run through run_store_tests.js";
  const std::string path = NewPath();
  KeyValueStore store(path);
  Refuse("Save_V2");
  store.SetString("Save_V2", "kept");
  ASSERT_TRUE(Settled(path));
  ASSERT_TRUE(store.HasUnsavedWrites());
  Refuse(nullptr);

  // No write follows: hiding the page issues the kept one, and commits it at once.
  int commits = Commits();
  SetHidden(true);
  EXPECT_EQ(Commits() - commits, 1);
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string kept");

  // While hidden, a write is committed as it is issued.
  commits = Commits();
  store.SetInt("Currency", 5);
  EXPECT_EQ(Commits() - commits, 1);
  SetHidden(false);

  // A write of the task that hides the page is committed by the hide (here a pagehide).
  store.SetInt("Currency", 6);
  commits = Commits();
  SendPageHide();
  EXPECT_EQ(Commits() - commits, 1);
  // And until the page shows again, writes are committed as they are issued.
  store.SetInt("Currency", 7);
  EXPECT_EQ(Commits() - commits, 2);
  SendPageShow();
  store.SetInt("Currency", 8);
  EXPECT_EQ(Commits() - commits, 2) << "a page in sight lets its transactions end by themselves";
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Currency"), "int 8");
}

TEST_F(WebStoreTest, ADatabaseThatWillNotOpenLeavesTheStoreInMemoryAndUntouched) {
  const std::string path = NewPath();
  // A database of a newer version of the game, with progress in it.
  tessera_test_make_database(DatabaseOf(path).c_str(), 7);
  ASSERT_TRUE(RunEventsUntil([] { return tessera_test_database_made() != 0; }));
  ReloadFromIndexedDb(path);  // as the start-up load reads it

  LogCapture capture;
  KeyValueStore store(path);
  EXPECT_EQ(store.Mode(), StoreMode::kMemory);
  EXPECT_EQ(ErrorLines(capture), 1) << "said once, when it opens";
  EXPECT_TRUE(capture.Contains(LogLevel::Error, path));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "newer version"));
  EXPECT_FALSE(store.HasKey("Currency"));
  EXPECT_FALSE(store.SetInt("Currency", 1)) << "a write in memory is not kept past this run";
  EXPECT_EQ(store.GetInt("Currency"), 1);
  EXPECT_TRUE(store.HasUnsavedWrites());
  EXPECT_EQ(ErrorLines(capture), 1);
  EXPECT_EQ(InIndexedDb(path, "Currency"), "int 4200") << "the database is left as it was";
}

// Entries the store never writes (from another version, or put there by hand) are left out of
// its reads with one line; the rest is read, and the store writes on.
TEST_F(WebStoreTest, EntriesOfOtherFormsAreNotReadAndSaidOnce) {
  const std::string path = NewPath();
  tessera_test_make_database(DatabaseOf(path).c_str(), 1);
  ASSERT_TRUE(RunEventsUntil([] { return tessera_test_database_made() != 0; }));
  ReloadFromIndexedDb(path);

  LogCapture capture;
  KeyValueStore store(path);
  EXPECT_EQ(store.Mode(), StoreMode::kWritable);
  EXPECT_EQ(store.GetInt("Currency"), 4200);
  for (const char* key : {"Price", "Big", "Save_V2", "12"}) {
    EXPECT_FALSE(store.HasKey(key)) << key;
  }
  EXPECT_EQ(ErrorLines(capture), 1);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "4 entries"));
  EXPECT_TRUE(store.SetString("Save_V2", "{}"));
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
  EXPECT_EQ(InIndexedDb(path, "Save_V2"), "string {}");
}

TEST_F(WebStoreTest, TheGamesStoreIsTheDatabaseReadBeforeMain) {
  const std::string expected = DatabaseOf(platform::DefaultDataFolder() + "/store.sqlite");
  const std::string preloaded = TakeJsString(tessera_test_default_database());
  EXPECT_EQ(preloaded, expected) << "the start-up load reads another database than Store() opens";
  EXPECT_EQ(platform::Store().Mode(), StoreMode::kWritable);
}

// The harness runs this program twice in one node process, on the same IndexedDB: the first
// instance writes the game's store, the second reads it through its start-up load.
const std::string kOddKey("odd\0key \xFF", 9);
const std::string kOddValue("\x01\0\xC3\xA9\xFE", 5);

TEST_F(WebStoreTest, FirstModuleWritesTheGamesStore) {
  if (secondModule) GTEST_SKIP() << "the first module's half";
  KeyValueStore& store = platform::Store();
  store.SetInt("Currency", 4200);
  store.SetString("gone", "x");
  store.DeleteKey("gone");
  EXPECT_TRUE(store.SetStrings({{"Save_V2", R"({"Levels":["heart"]})"}, {kOddKey, kOddValue}}));
  ASSERT_TRUE(RunEventsUntil([&] { return !store.HasUnsavedWrites(); }));
}

TEST_F(WebStoreTest, SecondModuleReadsWhatTheFirstWrote) {
  if (!secondModule) GTEST_SKIP() << "the second module's half, run by run_store_tests.js";
  KeyValueStore& store = platform::Store();
  EXPECT_EQ(store.Mode(), StoreMode::kWritable);
  EXPECT_EQ(store.GetInt("Currency"), 4200);
  EXPECT_EQ(store.GetString("Save_V2"), R"({"Levels":["heart"]})");
  EXPECT_EQ(store.GetString(kOddKey), kOddValue);
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_FALSE(store.HasUnsavedWrites());
}

TEST(WebStoreWithoutIndexedDB, StoresWorkInMemoryAndSaySoOnce) {
  if (HaveIndexedDb()) GTEST_SKIP() << "IndexedDB is here: run_store_tests.js --without-indexeddb";
  LogCapture capture;
  KeyValueStore store("/data/store.sqlite");
  EXPECT_EQ(store.Mode(), StoreMode::kMemory);
  EXPECT_FALSE(store.HasKey("Currency"));
  EXPECT_FALSE(store.SetInt("Currency", 3));
  EXPECT_FALSE(store.SetStrings({{"Save_V2", "{}"}}));
  store.SetString("s", "held");
  EXPECT_EQ(store.GetInt("Currency"), 3);
  EXPECT_EQ(store.GetString("Save_V2"), "{}");
  EXPECT_TRUE(store.HasUnsavedWrites());
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("s"));
  int lines = 0;
  for (const platform::LogLine& line : capture.Lines()) lines += line.level == LogLevel::Error;
  EXPECT_EQ(lines, 1) << "said once, when it opens";
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "/data/store.sqlite"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "no IndexedDB"));
  EXPECT_EQ(platform::Store().Mode(), StoreMode::kMemory);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    secondModule = secondModule || std::string(argv[i]) == "--second-module";
  // Through exit(): after Asyncify has resumed main, what main returns reaches no one.
  std::exit(RUN_ALL_TESTS());
}
