// Analytics: the game's events as recorded in memory and as lines of analytics.jsonl, the
// parameter set's ordering, and sending that never fails towards the game.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "publisher/quorvane.h"
#include "services/analytics.h"

namespace {

using Json = nlohmann::ordered_json;

// Every line of analytics.jsonl, each parsed; a line that does not parse fails the test.
std::vector<Json> FileLines() {
  std::vector<Json> lines;
  const auto text = platform::files::ReadAllText(Quorvane::FilePath());
  // A file that cannot be read gives an empty list, not a failure, so the tests check the number
  // of lines before they index into it.
  if (!text) return lines;
  std::size_t start = 0;
  // `start` is set one past each newline, so a final newline adds no empty line: for "a\nb\n" it
  // goes 0, 2, 4 and the loop ends at the size, 4.
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    EXPECT_NE(end, std::string::npos) << "last line not terminated";
    // The expectation above only records a failure, so an unterminated rest is still taken as a
    // line. `start` then passes the size and ends the loop.
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    // With exceptions turned off, bad input comes back as a discarded value. It is still added
    // below, so the line count stays right.
    Json parsed = Json::parse(line, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << line;
    lines.push_back(std::move(parsed));
    start = end + 1;
  }
  return lines;
}

// A fresh data folder per test and an empty in-memory record.
class AnalyticsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessera-analytics-XXXXXX";
    // mkdtemp fills in the X's in place, which is why `pattern` is a writable array and not a
    // pointer to a literal. When this assertion fails, gtest skips the test body.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    platform::SetDataFolder(folder_);
    // The recorder is reached through a static call and outlives the fixture, so events left by an
    // earlier test in the same process would be counted here.
    Quorvane::Analytics().Clear();
  }
  void TearDown() override {
    Quorvane::Analytics().Clear();
    std::filesystem::remove_all(folder_);
  }

  std::string folder_;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One expected event, compared with two records that differ in form: the recorder holds an empty
// type and level 0 as they are, while the file leaves those keys out.
struct Expected {
  std::string operation;
  std::string type;  // empty: the line has no "type"
  int level;         // 0: the line has no "level"
  Pairs parameters;
};

// Checks the recorder and the file against `expected`, field by field and in order.
void ExpectEvents(const std::vector<Expected>& expected) {
  const std::vector<AnalyticsEvent>& recorded = Quorvane::Analytics().Events();
  const std::vector<Json> lines = FileLines();
  // Both sizes must match before the loop indexes the two lists. A failed ASSERT returns from this
  // helper only, and the calling test goes on.
  ASSERT_EQ(recorded.size(), expected.size());
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& want = expected[i];
    SCOPED_TRACE("event " + std::to_string(i) + ": " + want.operation + " " + want.type);
    EXPECT_EQ(recorded[i].operation, want.operation);
    EXPECT_EQ(recorded[i].type, want.type);
    EXPECT_EQ(recorded[i].level, want.level);
    EXPECT_EQ(recorded[i].parameters.Entries(), want.parameters);

    const Json& line = lines[i];
    std::vector<std::string> keys;
    // ordered_json iterates in the order the keys stand in the line, so this list checks both
    // which keys are there and their order. "Map_Started" with level 1 must give time, operation,
    // type, level, parameters; an event with neither type nor level gives time, operation,
    // parameters.
    for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
    std::vector<std::string> wantKeys = {"time", "operation"};
    if (!want.type.empty()) wantKeys.push_back("type");
    if (want.level != 0) wantKeys.push_back("level");
    wantKeys.push_back("parameters");
    EXPECT_EQ(keys, wantKeys) << line.dump();
    // value() returns its default for a missing key, so an absent field shows up as a mismatch.
    // Indexing a const object by a missing key would be undefined.
    EXPECT_EQ(line.value("operation", ""), want.operation);
    if (!want.type.empty()) {
      EXPECT_EQ(line.value("type", ""), want.type);
    }
    if (want.level != 0) {
      EXPECT_EQ(line.value("level", 0), want.level);
    }
    Pairs parameters;
    if (line.contains("parameters") && line["parameters"].is_object()) {
      for (auto it = line["parameters"].begin(); it != line["parameters"].end(); ++it) {
        // A value that is not a string is compared by its JSON text, so a number 3 becomes "3".
        parameters.emplace_back(
            it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
      }
    }
    EXPECT_EQ(parameters, want.parameters) << line.dump();
  }
}

TEST_F(AnalyticsTest, EachGameEventSendsItsOperationsTypesLevelsAndParameters) {
  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<Expected> expected;
  };
  const Pairs cat = {{"Level_Id", "Cat"}};
  const std::vector<Case> cases = {
      {"MapStarted",
       [] { analytics::MapStarted(1, "Cat"); },
       {{"LevelStarted", "", 1, cat}, {"Event", "Map_Started", 1, cat}}},
      {"MapCompleted",
       [] { analytics::MapCompleted(4, "Cat"); },
       {{"LevelCompleted", "", 4, cat}, {"Event", "Map_Completed", 4, cat}}},
      {"ZoomOut",
       [] { analytics::ZoomOut("art-07"); },
       {{"Event", "Zoom Out", 0, {{"PixelArt", "art-07"}}}}},
      {"UpgradeUsed",
       [] { analytics::UpgradeUsed(3, "Stack Size", "art-07"); },
       {{"CustomEvent",
         "upgrade_used",
         3,
         {{"upgrade_type", "Stack Size"}, {"level_id", "art-07"}}}}},
      {"RewardedRequested",
       [] { analytics::RewardedRequested("Triple", "Cat"); },
       {{"Event", "rw_Triple", 0, cat}, {"Event", "rw_TOTAL", 0, {}}}},
      {"InterstitialScheduled",
       [] { analytics::InterstitialScheduled("Cat"); },
       {{"Event", "Interstitial", 0, cat}}},
      {"InterstitialImpression",
       [] { analytics::InterstitialImpression(2); },
       {{"Event", "int_ad_impression", 2, {}}}},
      {"InterstitialTapped",
       [] { analytics::InterstitialTapped(2); },
       {{"Event", "int_ad_tapped", 2, {}}}},
      {"RewardedImpression",
       [] { analytics::RewardedImpression(5); },
       {{"Event", "rw_ad_impression", 5, {}}}},
      {"RewardedTapped", [] { analytics::RewardedTapped(5); }, {{"Event", "rw_ad_tapped", 5, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so both records start afresh for each row. Otherwise the two
    // events of MapStarted would still be there and MapCompleted would find four where two are
    // expected.
    Quorvane::Analytics().Clear();
    std::filesystem::remove(Quorvane::FilePath());
    c.send();
    ExpectEvents(c.expected);
  }
}

TEST_F(AnalyticsTest, SdkOperationsOmitTypeWithoutOneAndLevelZero) {
  // The overload without parameters must still write the "parameters" key, as an empty object.
  Quorvane::LevelStarted(0);
  Quorvane::Event("Plain", 0);
  Quorvane::CustomEvent("Custom", 9, Params::New().Set("a", "1"));
  Quorvane::LevelCompleted(-1, Params::New());  // only 0 means "no level"
  ExpectEvents({{"LevelStarted", "", 0, {}},
                {"Event", "Plain", 0, {}},
                {"CustomEvent", "Custom", 9, {{"a", "1"}}},
                {"LevelCompleted", "", -1, {}}});
}

TEST_F(AnalyticsTest, EventsAppendToExistingFileOneLineEach) {
  ASSERT_TRUE(platform::files::WriteAllText(Quorvane::FilePath(),
                                            "{\"operation\":\"Earlier\",\"parameters\":{}}\n"));
  Quorvane::Event("First", 1);
  Quorvane::Event("Second", 2);
  const std::vector<Json> lines = FileLines();
  // One line written by hand plus two sent. An implementation that truncated the file on opening
  // would lose "Earlier".
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["operation"], "Earlier");
  EXPECT_EQ(lines[1]["type"], "First");
  EXPECT_EQ(lines[2]["type"], "Second");
}

TEST_F(AnalyticsTest, ParametersKeepTheOrderTheyWereSetAndReplaceInPlace) {
  Params params = Params::New();
  Params& chained = params.Set("zeta", "1").Set("alpha", "2").Set("mid", "3");
  // The same address shows that the chain works on `params` itself. If Set returned a copy,
  // "alpha" would go into that copy and be lost.
  EXPECT_EQ(&chained, &params);
  params.Set("zeta", "replaced");
  // The keys are set out of alphabetical order on purpose: a sorted container would give alpha,
  // mid, zeta, and a remove-and-append would move "zeta" to the end.
  EXPECT_EQ(params.Entries(), (Pairs{{"zeta", "replaced"}, {"alpha", "2"}, {"mid", "3"}}));

  Quorvane::Event("Ordered", 1, params);
  ExpectEvents({{"Event", "Ordered", 1, {{"zeta", "replaced"}, {"alpha", "2"}, {"mid", "3"}}}});
}

TEST_F(AnalyticsTest, ValuesWithQuotesNewlinesAndUnicodeStayOnOneLine) {
  // An unescaped newline here would split the event in two when FileLines cuts the text, and
  // neither half would parse. The accented letters and the tick are given as their UTF-8 bytes.
  const std::string tricky = "say \"hi\"\nnext line\t\xC3\xA9t\xC3\xA9 \xE2\x9C\x93";
  analytics::MapStarted(1, tricky);
  ExpectEvents({{"LevelStarted", "", 1, {{"Level_Id", tricky}}},
                {"Event", "Map_Started", 1, {{"Level_Id", tricky}}}});
}

TEST_F(AnalyticsTest, InvalidUtf8IsWrittenReplacedInsteadOfThrowing) {
  platform::LogCapture log;
  // The bytes 0xFF and 0xFE never occur in valid UTF-8, and the JSON library's dump() throws on
  // them by default. The altered text is not compared below, only the type and the counts.
  EXPECT_NO_THROW(analytics::ZoomOut("bad\xFF\xFEid"));
  const std::vector<Json> lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "Zoom Out");
  EXPECT_EQ(Quorvane::Analytics().Events().size(), 1u);
}

TEST_F(AnalyticsTest, UnwritableFileIsLoggedAndTheEventStillRecorded) {
  // A folder where the file should be makes every append fail.
  std::filesystem::create_directory(Quorvane::FilePath());
  platform::LogCapture log;
  EXPECT_NO_THROW(analytics::RewardedRequested("Triple", "Cat"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, Quorvane::FilePath()));
  EXPECT_EQ(Quorvane::Analytics().Events().size(), 2u);  // the flow went on to "rw_TOTAL"
}

TEST_F(AnalyticsTest, TimeIsUtcIso8601WithMillisecondsAtSending) {
  // A zone far from UTC makes a local-time stamp visible.
  const char* oldZone = getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv. After that
  // `oldZone` only tells whether TZ was set at all.
  const std::string savedZone = oldZone ? oldZone : "";
  // POSIX zone strings count westwards, so "XYZ-9" is nine hours ahead of UTC. A local stamp would
  // be 32400 seconds off and fall outside the range from `before` to `after`.
  setenv("TZ", "XYZ-9", 1);
  tzset();
  // Whole seconds, because the parsed stamp also drops its milliseconds. With finer bounds, an
  // event sent at 56.789 would read as 56 and seem to come before `before`.
  const auto secondsNow = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const long long before = secondsNow();
  Quorvane::Event("Clock", 1);
  const long long after = secondsNow();
  // The zone is put back before the next ASSERT, which could leave the test early and pass the
  // changed zone on to later tests.
  if (oldZone) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  const std::vector<Json> lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string stamp = lines[0].value("time", "");
  std::tm utc{};
  int millis = -1;
  char zone = 0;
  ASSERT_EQ(std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &utc.tm_year, &utc.tm_mon,
                        &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &millis, &zone),
            8)
      << stamp;
  // The widths in sscanf are upper limits, so an unpadded "5" for a month would also be read.
  // Comparing with a sample of 24 characters catches missing padding or trailing text.
  EXPECT_EQ(stamp.size(), std::string("2024-05-01T12:34:56.789Z").size()) << stamp;
  EXPECT_EQ(zone, 'Z');
  EXPECT_GE(millis, 0);
  EXPECT_LE(millis, 999);
  // std::tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4. timegm then
  // reads the fields as UTC whatever TZ says, unlike mktime.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  const long long stamped = timegm(&utc);
  EXPECT_GE(stamped, before) << stamp;
  EXPECT_LE(stamped, after) << stamp;
}

TEST_F(AnalyticsTest, RecorderClearEmptiesTheRecordButNotTheFile) {
  Quorvane::Event("Kept", 1);
  Quorvane::Analytics().Clear();
  EXPECT_TRUE(Quorvane::Analytics().Events().empty());
  EXPECT_EQ(FileLines().size(), 1u);
}

}  // namespace
