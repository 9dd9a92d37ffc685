// The key-value store, the data and assets folders, and file access with background writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "key_value_store_contract.h"
#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "support/file_size_limit.h"
#include "support/unwritable_path.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyValueStore;
using platform::LogCapture;
using platform::LogLevel;
namespace files = platform::files;

// A fresh folder per test, removed afterwards.
class TempFolderTest : public testing::Test {
 protected:
  // mkdtemp fills in the six X characters in place, so it needs a writable string, and dir_ is
  // taken from the result. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessera-storage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // The error_code overload does not throw on file system errors, so a failed clean-up does not
  // turn into a test failure.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Names only, without entering subfolders. The iterator's order is unspecified, so sorting is
  // what lets tests compare against a fixed list. A leftover temp file or a database side file
  // appears here as an extra name.
  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

using KeyValueStoreTest = TempFolderTest;

// The contract every backend keeps, here on SQLite files in the test program's data folder.
class SqliteFiles {
 public:
  // The counter is shared by all calls, so the same name gives a new folder each time:
  // contract/0/kv.sqlite, then contract/1/kv.sqlite. Nothing here creates those folders; that is
  // left to the store when it opens.
  static std::string NewPath(const std::string& name) {
    static int count = 0;
    return platform::DataFolder() + "/contract/" + std::to_string(count++) + "/" + name;
  }
  // Each write is on the file when it returns: a reopen reads the file.
  static void BeforeReopen(const std::string&) {}
};

}  // namespace

namespace store_contract {
// The macro looks for the suite's registered tests in the namespace where it is used, so it must
// stand in store_contract and not beside SqliteFiles.
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, KeyValueStoreContract, testing::Types<SqliteFiles>);
}  // namespace store_contract

namespace {

// Durable on return, on desktop: a second connection sees a batch while the first is open.
TEST_F(KeyValueStoreTest, SetStringsIsDurableOnReturn) {
  const std::string file = Path("kv.sqlite");
  KeyValueStore store(file);
  ASSERT_TRUE(store.SetStrings({{"Art_heart", "[1,2]"}, {"Save_V2", "new"}}));
  EXPECT_FALSE(store.HasUnsavedWrites());
  sqlite3* raw = nullptr;
  // Reads the file through SQLite directly while the store is still open, so the count cannot come
  // from something the store holds in memory.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM entries", -1, &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // One row for each key of the batch.
  EXPECT_EQ(sqlite3_column_int(count, 0), 2);
  sqlite3_finalize(count);
  sqlite3_close(raw);
}

// A row of a kind the store never writes (a damaged or foreign file): the key is there, and
// reads of either kind give their default.
TEST_F(KeyValueStoreTest, ARowOfAnUnknownKindReadsAsTheDefault) {
  // Opening and closing a store once creates the entries table, which the raw INSERT below needs.
  const std::string file = Path("kv.sqlite");
  { KeyValueStore store(file); }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  // Both value columns are filled, so a reader that ignored the kind would return 5 or "text"
  // instead of the default.
  ASSERT_EQ(sqlite3_exec(raw,
                         "INSERT INTO entries (key, kind, int_value, text_value)"
                         " VALUES ('odd', 7, 5, 'text')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  KeyValueStore store(file);
  EXPECT_TRUE(store.HasKey("odd"));
  EXPECT_EQ(store.GetInt("odd", -1), -1);
  EXPECT_EQ(store.GetString("odd", "def"), "def");
}

TEST_F(KeyValueStoreTest, CreatesAMissingFolder) {
  // Two levels are missing, so creating just the last folder would not be enough.
  const std::string file = Path("deep/er/kv.sqlite");
  {
    KeyValueStore store(file);
    store.SetString("k", "v");
  }
  EXPECT_TRUE(files::Exists(file));
  // The first store is closed by now, so this temporary one has to read the value from the file.
  EXPECT_EQ(KeyValueStore(file).GetString("k"), "v");
}

TEST_F(KeyValueStoreTest, UnopenableFileGivesAnEmptyInMemoryStore) {
  ASSERT_TRUE(files::CreateFolder(Path("a-folder")));
  ASSERT_TRUE(files::WriteAllText(Path("a-file"), "x"));
  // Filled with one repeated byte, so it lacks the header text that a SQLite database starts with.
  const std::string garbage(4096, '\x7f');
  ASSERT_TRUE(files::WriteAllText(Path("garbage.sqlite"), garbage));
  // Three ways for opening to fail: the path is a folder, its parent is a file, or the content is
  // not a database. Each has to end in the same in-memory behaviour.
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"path is a folder", Path("a-folder")},
      {"folder is a file", Path("a-file/kv.sqlite")},
      {"not a database", Path("garbage.sqlite")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created before the store, because the error line is expected while it opens, and anew for
    // each case so that an earlier case's line cannot satisfy the check.
    LogCapture capture;
    KeyValueStore store(c.file);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, c.file)) << "no error line naming the file";
    EXPECT_EQ(store.Mode(), platform::StoreMode::kMemory);
    EXPECT_FALSE(store.HasKey("k"));
    EXPECT_FALSE(store.SetInt("durable", 1)) << "a write in memory is not durable";
    // The return value is ignored here because it reports durability, not whether the value was
    // taken: the reads below must still find both entries.
    store.SetInt("k", 3);
    store.SetString("s", "held");
    EXPECT_EQ(store.GetInt("k"), 3);
    EXPECT_EQ(store.GetString("s"), "held");
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("k"));
  }
  EXPECT_EQ(files::ReadAllText(Path("garbage.sqlite")), garbage) << "a bad file is left alone";
}

// A store file with progress in it, closed cleanly (so in WAL mode without its side files).
void WriteProgress(const std::string& file) {
  KeyValueStore store(file);
  ASSERT_EQ(store.Mode(), platform::StoreMode::kWritable);
  ASSERT_TRUE(store.SetInt("Currency", 4200));
  ASSERT_TRUE(store.SetString("Save_V2", R"({"Levels":["heart"]})"));
}

TEST_F(KeyValueStoreTest, AStoreThatCanOnlyBeReadKeepsTheProgressAndSaysSoOnce) {
  // The last name holds ?, & and #, which in a URI would start a query, separate options and start
  // a fragment. Left unescaped, the name would end at the ? and a different file would be opened.
  const struct {
    const char* name;
    const char* unwritable;  // made unwritable, relative to the test's folder
  } cases[] = {
      {"file cannot be written", "ro-file/store.sqlite"},
      {"folder cannot be written", "ro-folder"},
      // Read through a URI: the name's characters must stay part of the name.
      {"folder with URI characters in its name", "ro odd?mode=rw&immutable=0#%41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first path component is the folder in all the cases: "ro-file/store.sqlite" gives
    // "ro-file", and "ro-folder" gives itself. Only the first case makes the file unwritable; the
    // others do it to the folder.
    const std::string folder = Path(fs::path(c.unwritable).begin()->string());
    const std::string file = folder + "/store.sqlite";
    WriteProgress(file);
    // Has to come after the progress is written. It stays in force to the end of the iteration, so
    // the reopening at the bottom also meets the unwritable path.
    UnwritablePath readOnly(Path(c.unwritable));
    // The skip returns from the whole test, so the remaining cases do not run either.
    if (!readOnly.Works()) GTEST_SKIP() << "cannot make a path unwritable here";
    {
      LogCapture capture;
      KeyValueStore store(file);
      EXPECT_EQ(store.Mode(), platform::StoreMode::kReadOnly);
      EXPECT_EQ(store.GetInt("Currency"), 4200) << "the player's progress is read";
      EXPECT_EQ(store.GetString("Save_V2"), R"({"Levels":["heart"]})");
      EXPECT_FALSE(store.SetInt("Currency", 4300)) << "a write that cannot last says so";
      EXPECT_FALSE(store.SetString("Art_heart", "[1]"));
      // The key is in the file, which cannot change, so the store has to remember the deletion for
      // HasKey below to be false.
      store.DeleteKey("Save_V2");
      // This run goes on with what it wrote.
      EXPECT_EQ(store.GetInt("Currency"), 4300);
      EXPECT_EQ(store.GetString("Art_heart"), "[1]");
      EXPECT_FALSE(store.HasKey("Save_V2"));
      EXPECT_TRUE(store.HasUnsavedWrites());
      int lines = 0;
      // The comparison adds 1 for an error line and 0 for others. The refused writes above happen
      // under the same capture, so a line for each of them would push the count past 1.
      for (const platform::LogLine& line : capture.Lines()) lines += line.level == LogLevel::Error;
      EXPECT_EQ(lines, 1) << "said once, when it opens";
      EXPECT_TRUE(capture.Contains(LogLevel::Error, "can only be read"));
    }
    LogCapture quiet;
    // A new store sees only the file: 4200, not the 4300 that the first one held for its own run.
    EXPECT_EQ(KeyValueStore(file).GetInt("Currency"), 4200) << "the file is unchanged";
  }
}

TEST_F(KeyValueStoreTest, AWriteTheDiskRefusesIsKeptAndWrittenWithTheNextWrite) {
  const std::string file = Path("kv.sqlite");
  KeyValueStore store(file);
  ASSERT_TRUE(store.SetInt("Currency", 10));
  // 512 KiB against a limit of 64 KiB below, so this value cannot fit, while the small write
  // before it already went through.
  const std::string big(512 << 10, 'x');
  {
    FileSizeLimit full(64 << 10);
    LogCapture capture;
    EXPECT_FALSE(store.SetString("Save_V2", big));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, file)) << "a failed write is logged";
    EXPECT_EQ(store.GetString("Save_V2"), big) << "this run still reads what it wrote";
    EXPECT_TRUE(store.HasUnsavedWrites());
    // Unlike a store opened read-only, one refused write does not change the mode; later writes
    // still try the file.
    EXPECT_EQ(store.Mode(), platform::StoreMode::kWritable);
    // A second store has only the file to go by, so this shows that nothing of the refused value
    // landed there.
    EXPECT_FALSE(KeyValueStore(file).HasKey("Save_V2"));
  }
  // Space again: the next save writes the kept one first.
  EXPECT_TRUE(store.SetInt("Currency", 11));
  // Nothing is owed any more, so both the kept value and the new one must be on the file for the
  // second store to read.
  EXPECT_FALSE(store.HasUnsavedWrites());
  KeyValueStore other(file);
  EXPECT_EQ(other.GetString("Save_V2"), big);
  EXPECT_EQ(other.GetInt("Currency"), 11);
}

// A batch that fails part-way leaves nothing of itself on the file; it is kept like a refused
// single write and lands whole with the next write the file takes.
TEST_F(KeyValueStoreTest, SetStringsFailingPartWayWritesNothingAndIsKept) {
  const std::string file = Path("kv.sqlite");
  KeyValueStore store(file);
  // Both keys get an earlier value, so a rolled-back entry reads "before" and can be told from one
  // that was never written.
  store.SetString("Art_heart", "before");
  store.SetString("Save_V2", "before");
  {
    // Another connection plants a trigger that refuses one key, so the second entry fails
    // after the first was already written inside the transaction.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // RAISE(ABORT) undoes only the statement that hit it and leaves the transaction open with the
    // first entry in it. That entry goes away only if the store rolls the transaction back.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.key = 'Save_V2'"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  LogCapture capture;
  // The order matters: Art_heart is accepted first and Save_V2 is then refused, which is what
  // makes the failure fall part-way through.
  EXPECT_FALSE(store.SetStrings({{"Art_heart", "after"}, {"Save_V2", "after"}}));
  // "refused" is the trigger's own message, so the log line must carry the text of the database
  // error and not just the file name.
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "refused")) << "the failure is logged";
  {
    KeyValueStore onFile(file);
    EXPECT_EQ(onFile.GetString("Art_heart"), "before") << "the first entry was rolled back";
    EXPECT_EQ(onFile.GetString("Save_V2"), "before");
  }
  EXPECT_EQ(store.GetString("Art_heart"), "after") << "this run reads the batch it kept";

  // Once the file takes writes again, the kept batch lands whole with the next write.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  // The batch names neither of the kept keys, so their new values below can come only from the
  // entries held back earlier.
  EXPECT_TRUE(store.SetStrings({{"other", "x"}}));
  KeyValueStore reopened(file);
  EXPECT_EQ(reopened.GetString("Art_heart"), "after");
  EXPECT_EQ(reopened.GetString("Save_V2"), "after");
  EXPECT_EQ(reopened.GetString("other"), "x");
}

using ProcessStoreTest = TempFolderTest;

TEST_F(ProcessStoreTest, StoreFollowsTheDataFolderAndKeepsItsAddress) {
  platform::SetDataFolder(Path("one"));
  // This reference is kept across the folder changes below. The object stays where it is and only
  // the file behind it changes, so code that holds the reference does not have to fetch it again.
  KeyValueStore& first = platform::Store();
  first.SetInt("k", 1);
  EXPECT_TRUE(files::Exists(Path("one/store.sqlite")));

  // The trailing slash must be gone from what DataFolder returns.
  platform::SetDataFolder(Path("two/"));
  EXPECT_EQ(platform::DataFolder(), Path("two"));
  EXPECT_EQ(&platform::Store(), &first);
  // The new folder has its own empty file; the 1 written under the first folder must not follow.
  EXPECT_FALSE(platform::Store().HasKey("k"));
  platform::Store().SetInt("k", 2);
  EXPECT_TRUE(files::Exists(Path("two/store.sqlite")));

  // The path is reduced to its plain form, "one", so this goes back to the first file, and the old
  // reference reads 1 again instead of the 2 stored under "two".
  platform::SetDataFolder(Path("two/../one/."));
  EXPECT_EQ(platform::DataFolder(), Path("one"));
  EXPECT_EQ(first.GetInt("k"), 1);
}

TEST_F(ProcessStoreTest, ClosingTheStoreLetsItsFolderGoAndTheNextUseOpensItAgain) {
  // The data folder is a setting of the whole process, so it is remembered here and put back at
  // the end; this test's own folder is deleted afterwards.
  const std::string before = platform::DataFolder();
  platform::SetDataFolder(Path("closing"));
  KeyValueStore& store = platform::Store();
  ASSERT_TRUE(store.SetInt("k", 7));
  files::WaitForBackgroundWrites();  // none running: returns at once
  platform::CloseStore();
  // In WAL mode an open database has -wal and -shm files beside it, which a clean close of the
  // last connection removes.
  EXPECT_EQ(Listing(Path("closing")), std::vector<std::string>{"store.sqlite"})
      << "the file is closed whole, without its side files";
  EXPECT_EQ(&platform::Store(), &store);
  // The first use after closing opens the file again, at the same address as before, and the 7 is
  // read back from disk.
  EXPECT_EQ(platform::Store().GetInt("k"), 7);
  platform::SetDataFolder(before);
}

// Sets or clears environment variables for one scope and restores them after.
class EnvironmentScope {
 public:
  // Only the first call for a name saves the old value, so setting the same variable twice still
  // restores what was there before the scope. A null value removes the variable, which is
  // different from setting it to an empty string.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      // Copied into a string because the pointer from getenv may stop being valid once the
      // environment is changed.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was not set before is removed again instead of being left empty, since the two
  // can be treated differently.
  ~EnvironmentScope() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // An empty optional means the variable did not exist when the scope first touched it.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DefaultFolders, DataFolderComesFromTheEnvironment) {
  // The rows run down the order of precedence: the override, then XDG_DATA_HOME, then HOME. The
  // first is used as it stands, the second gains /tessera and the third /.local/share/tessera.
  // Empty values fall through to the next source, as does the relative XDG path, and trailing
  // slashes are dropped.
  const struct {
    const char* name;
    const char* dataDir;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"override wins", "/srv/t/data/", "/x", "/home/p", "/srv/t/data"},
      {"xdg data home", nullptr, "/x/share/", "/home/p", "/x/share/tessera"},
      {"empty override ignored", "", "/x", "/home/p", "/x/tessera"},
      {"relative xdg ignored", nullptr, "rel/share", "/home/p", "/home/p/.local/share/tessera"},
      {"empty xdg ignored", nullptr, "", "/home/p", "/home/p/.local/share/tessera"},
      {"home only", nullptr, nullptr, "/home/p/", "/home/p/.local/share/tessera"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scope for each row, with all three variables set or cleared, so neither the machine's
    // environment nor the previous row can decide the result.
    EnvironmentScope env;
    env.Set("TESSERA_DATA_DIR", c.dataDir);
    env.Set("XDG_DATA_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(platform::DefaultDataFolder(), c.expected);
  }
}

TEST(DefaultFolders, AssetsFolderComesFromTheEnvironmentOrTheBuild) {
  EnvironmentScope env;
  env.Set("TESSERA_ASSETS_DIR", "/opt/tessera/assets/");
  EXPECT_EQ(platform::DefaultAssetsFolder(), "/opt/tessera/assets");
  env.Set("TESSERA_ASSETS_DIR", nullptr);
  std::string fallback = platform::DefaultAssetsFolder();
  // The fallback depends on where the program was built, so only its form is checked: an absolute
  // path without a trailing slash.
  EXPECT_TRUE(fs::path(fallback).is_absolute()) << fallback;
  EXPECT_NE(fallback.back(), '/');

  // Also a setting of the whole process, so it is put back below for the tests that run later.
  std::string before = platform::AssetsFolder();
  platform::SetAssetsFolder("/tmp/elsewhere/assets/");
  EXPECT_EQ(platform::AssetsFolder(), "/tmp/elsewhere/assets");
  platform::SetAssetsFolder(before);
}

using FilesTest = TempFolderTest;

TEST_F(FilesTest, WriteReplacesWholeAndReadsBack) {
  const std::string file = Path("save.json");
  ASSERT_TRUE(files::WriteAllText(file, "a long first version"));
  // Shorter than the first version, so an overwrite in place that did not cut the file would leave
  // the old tail behind it.
  ASSERT_TRUE(files::WriteAllText(file, "short"));
  EXPECT_EQ(files::ReadAllText(file), "short");

  std::vector<std::uint8_t> bytes;
  // The cast wraps at 256, so the 512 bytes hold each byte value twice, including zero and the
  // line-ending characters that text handling might alter.
  for (int i = 0; i < 512; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  ASSERT_TRUE(files::WriteAllBytes(Path("blob.bin"), bytes));
  EXPECT_EQ(files::ReadAllBytes(Path("blob.bin")), bytes);
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"blob.bin", "save.json"}));
}

TEST_F(FilesTest, MissingFilesAndFoldersReadAsNothing) {
  EXPECT_FALSE(files::Exists(Path("none")));
  EXPECT_EQ(files::ReadAllBytes(Path("none")), std::nullopt);
  EXPECT_EQ(files::ReadAllText(Path("none")), std::nullopt);
  EXPECT_TRUE(files::Exists(dir_));
  // A folder exists and yet has no content to read, so a true Exists does not promise that a read
  // succeeds.
  EXPECT_EQ(files::ReadAllBytes(dir_), std::nullopt);
  ASSERT_TRUE(files::WriteAllText(Path("empty"), ""));
  // An empty file gives an optional that holds an empty vector. Callers can tell it from a missing
  // file, which gives nullopt.
  EXPECT_EQ(files::ReadAllBytes(Path("empty")), std::vector<std::uint8_t>{});
}

TEST_F(FilesTest, AppendCreatesThenAppends) {
  const std::string file = Path("analytics.jsonl");
  ASSERT_TRUE(files::AppendText(file, "{\"e\":1}\n"));
  ASSERT_TRUE(files::AppendText(file, "{\"e\":2}\n"));
  EXPECT_EQ(files::ReadAllText(file), "{\"e\":1}\n{\"e\":2}\n");
  LogCapture capture;
  // Appending creates the file but not the folders above it; those have to be made first with
  // CreateFolder.
  EXPECT_FALSE(files::AppendText(Path("no/such/folder.txt"), "x"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "no/such/folder.txt"));
}

TEST_F(FilesTest, CreateFolderMakesParentsAndFailsOnlyWhenBlocked) {
  EXPECT_TRUE(files::CreateFolder(Path("Grayscale/a/b")));
  EXPECT_TRUE(fs::is_directory(Path("Grayscale/a/b")));
  // A folder that is already there counts as success, so callers need not check first. Below, a
  // file in the way fails both as the folder itself and as its parent.
  EXPECT_TRUE(files::CreateFolder(Path("Grayscale")));  // already there
  ASSERT_TRUE(files::WriteAllText(Path("blocker"), "x"));
  EXPECT_FALSE(files::CreateFolder(Path("blocker")));
  EXPECT_FALSE(files::CreateFolder(Path("blocker/inner")));
}

TEST_F(FilesTest, WriteIntoAMissingFolderFailsWithALogLine) {
  LogCapture capture;
  EXPECT_FALSE(files::WriteAllText(Path("missing/save.json"), "x"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "missing/save.json"));
  // A plain file write does not create the folder, unlike opening a KeyValueStore, which does.
  EXPECT_FALSE(files::Exists(Path("missing")));
}

// Seeds that differ by less than 251 give different bytes at each position: with seed 0 the bytes
// start 0, 31, 62 and with seed 1 they start 1, 32, 63. A file made of two versions therefore
// matches neither.
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) % 251);
  return bytes;
}

TEST_F(FilesTest, BackgroundWriteLandsWholeAndLeavesNoTempFile) {
  const std::string file = Path("preview.png");
  ASSERT_TRUE(files::WriteAllText(file, "old"));
  const auto bytes = Pattern(3 << 20, 7);
  files::WriteTask task = files::WriteAllBytesAsync(file, bytes);
  // Copies of a handle refer to the same write, so waiting on the copy must also complete the
  // original.
  files::WriteTask copy = task;
  copy.Wait();
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_TRUE(task.Succeeded());
  EXPECT_EQ(files::ReadAllBytes(file), bytes);
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"preview.png"});
}

TEST_F(FilesTest, ConcurrentBackgroundWritesToOneFileLeaveOneWholeVersion) {
  const std::string file = Path("same.bin");
  constexpr unsigned kWriters = 8;
  constexpr std::size_t kSize = 256 << 10;
  std::vector<files::WriteTask> tasks;
  for (unsigned i = 0; i < kWriters; ++i) {
    tasks.push_back(files::WriteAllBytesAsync(file, Pattern(kSize, i)));
    // These small writes to separate files run among the large ones, and their names are counted
    // at the end.
    tasks.push_back(files::WriteAllBytesAsync(Path("other" + std::to_string(i)), Pattern(10, i)));
  }
  for (const auto& task : tasks) {
    task.Wait();
    EXPECT_TRUE(task.Succeeded());
  }
  auto content = files::ReadAllBytes(file);
  ASSERT_TRUE(content.has_value());
  // Any of the eight versions may be the one that stays, since the order of the writes is not
  // fixed. The whole content is compared, so a mixture or a short file matches none.
  bool matchesOne = false;
  for (unsigned i = 0; i < kWriters; ++i) matchesOne = matchesOne || *content == Pattern(kSize, i);
  EXPECT_TRUE(matchesOne) << "the file mixes several writes";
  // Eight "other" files and same.bin make 9; a higher count means a temp file stayed.
  EXPECT_EQ(Listing(dir_).size(), kWriters + 1) << "temp files left behind";
}

TEST_F(FilesTest, FailedBackgroundWriteReportsFailure) {
  // The target's parent is a regular file, so the write cannot succeed whatever the permissions
  // are.
  ASSERT_TRUE(files::WriteAllText(Path("Grayscale"), "a file where a folder should be"));
  const std::string file = Path("Grayscale/3.png");
  LogCapture capture;
  files::WriteTask task = files::WriteAllBytesAsync(file, Pattern(100, 1));
  // The log is read only after the wait, because the write runs in the background and its error
  // line may not exist before then.
  task.Wait();
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.Succeeded());
  EXPECT_TRUE(capture.Contains(LogLevel::Error, file));
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"Grayscale"});
}

TEST(WriteTask, DefaultHandleIsCompleteAndUnsuccessful) {
  files::WriteTask task;
  // With no write behind the handle, the wait must return instead of blocking for ever.
  task.Wait();
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.Succeeded());
}

}  // namespace
