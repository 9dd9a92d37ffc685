// Remote configuration: typed lookups and their fallbacks, loading remote_config.json, and the
// remote-setting keys with their code defaults.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "publisher/quorvane.h"
#include "publisher/remote_config.h"
#include "services/remote_settings.h"

namespace {

// A fresh data folder per test and an empty configuration.
class RemoteConfigTest : public testing::Test {
 protected:
  // RemoteConfig is one process-wide instance, so values left by an earlier test would still
  // answer here. Each test therefore gets its own folder and a cleared configuration before its
  // body runs.
  void SetUp() override {
    // A writable array, because mkdtemp overwrites the trailing X's in place with the name it
    // creates; a pointer to a literal would not do.
    char pattern[] = "/tmp/tessera-remote-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    platform::SetDataFolder(folder_);
    Config().ClearForTesting();
  }
  // Clears the shared instance as well as the folder, since the instance outlives this fixture and
  // the next user in the process would otherwise inherit its values.
  void TearDown() override {
    Config().ClearForTesting();
    std::filesystem::remove_all(folder_);
  }

  static RemoteConfig& Config() { return RemoteConfig::GetInstance(); }

  // Only puts the text on disk; the configuration doesn't change until the test calls Reload(). A
  // failed ASSERT here ends this helper alone, so the calling test records the failure and runs
  // on.
  void WriteConfigFile(const std::string& text) {
    ASSERT_TRUE(platform::files::WriteAllText(RemoteConfig::FilePath(), text));
  }

  // Stores `value` under "k" unless it is "missing" (no key at all); nullopt stores a null.
  static void Store(const std::optional<std::optional<std::string>>& value) {
    // The outer optional says whether the key exists, the inner one whether it holds text or a
    // null. Passing *value hands over the inner optional as it is, so a null is stored as a null.
    if (value) Config().SetForTesting("k", *value);
  }

  // Kept so that TearDown can delete the folder under the name mkdtemp generated.
  std::string folder_;
};

using Stored = std::optional<std::optional<std::string>>;
const Stored kMissing = std::nullopt;
// An engaged outer optional around an empty inner one. Writing std::nullopt here would empty the
// outer one instead and turn this into kMissing.
const Stored kNull = std::optional<std::string>();
Stored Text(const char* text) {
  return std::optional<std::string>(text);
}

// The whole text has to be a 32-bit integer. A leading plus is accepted, but spaces, trailing
// letters and any decimal point, even in "30.0", give the default.
TEST_F(RemoteConfigTest, GetIntFallsBackOnMissingNullAndUnparsableText) {
  struct Case {
    Stored stored;
    int expected;
  };
  // No case stores -7, so a result of -7 can only come from the fallback and not from a parsed
  // number.
  const int def = -7;
  // Out-of-range numbers are not clamped: "2147483647" is read as it stands, while "2147483648"
  // gives -7 and not INT_MAX.
  const Case cases[] = {
      {kMissing, def},
      {kNull, def},
      {Text("42"), 42},
      {Text("0"), 0},
      {Text("+7"), 7},
      {Text("-2147483648"), INT_MIN},
      {Text("2147483647"), INT_MAX},
      {Text("2147483648"), def},  // one past the 32-bit range
      {Text("-2147483649"), def},
      {Text("99999999999999999999"), def},
      {Text("12abc"), def},
      {Text("abc"), def},
      {Text(""), def},
      {Text("3.5"), def},
      {Text("30.0"), def},
      {Text(" 5"), def},
      {Text("5 "), def},
      {Text("+"), def},
      {Text("-"), def},
  };
  for (const Case& c : cases) {
    // A missing case stores nothing, so without this the value of the case before it would still
    // sit under "k" and be read instead.
    Config().ClearForTesting();
    Store(c.stored);
    // Tests the outer optional, then the inner one, and only then reads the text, because
    // dereferencing an empty optional is undefined.
    const std::string shown = !c.stored ? "(missing)" : !*c.stored ? "(null)" : **c.stored;
    EXPECT_EQ(Config().GetInt("k", def), c.expected) << "stored " << shown;
  }
}

// "true" and "false" match in any letter case, and "1" and "0" match exactly. Near misses such as
// "01", " true" and "truex" count as unreadable.
TEST_F(RemoteConfigTest, GetBoolReadsEachTextFormAndFallsBackOtherwise) {
  struct Case {
    Stored stored;
    // Varies per case because a bool has no spare value to mark a fallback. Recognised texts get
    // the opposite default, so "true" runs with false; "yes" runs with both defaults and must
    // return each one unchanged.
    bool def;
    bool expected;
  };
  const Case cases[] = {
      {kMissing, true, true},        {kMissing, false, false},     {kNull, true, true},
      {kNull, false, false},         {Text("true"), false, true},  {Text("TRUE"), false, true},
      {Text("True"), false, true},   {Text("false"), true, false}, {Text("FALSE"), true, false},
      {Text("fAlSe"), true, false},  {Text("1"), false, true},     {Text("0"), true, false},
      {Text("yes"), true, true},     {Text("yes"), false, false},  {Text("2"), true, true},
      {Text(""), false, false},      {Text(""), true, true},       {Text("truex"), false, false},
      {Text(" true"), false, false}, {Text("01"), true, true},
  };
  for (const Case& c : cases) {
    Config().ClearForTesting();
    Store(c.stored);
    const std::string shown = !c.stored ? "(missing)" : !*c.stored ? "(null)" : **c.stored;
    EXPECT_EQ(Config().GetBool("k", c.def), c.expected) << "stored " << shown << ", def " << c.def;
  }
}

// Plain decimal notation only, with an optional sign and exponent and digits on at least one side
// of the point. Forms that strtof would take, such as "nan", "inf" and "0x10", must give the
// default.
TEST_F(RemoteConfigTest, GetFloatParsesDecimalTextFullyAndFallsBackOtherwise) {
  struct Case {
    Stored stored;
    float expected;
  };
  const float def = 9.5f;
  // "1e39" exceeds the largest float, about 3.4e38, and must yield 9.5 and not infinity. "1e" and
  // "1e+" fail as a whole; the leading 1 is not salvaged.
  const Case cases[] = {
      {kMissing, def},         {kNull, def},        {Text("0.02"), 0.02f},   {Text("1e-3"), 0.001f},
      {Text("2.5E2"), 250.0f}, {Text("5"), 5.0f},   {Text("-0.25"), -0.25f}, {Text("+1.5"), 1.5f},
      {Text(".5"), 0.5f},      {Text("1."), 1.0f},  {Text("0"), 0.0f},       {Text("0.02abc"), def},
      {Text("1e"), def},       {Text("1e+"), def},  {Text("abc"), def},      {Text(""), def},
      {Text("."), def},        {Text("1e39"), def},  // beyond float
      {Text("nan"), def},      {Text("inf"), def},  {Text("0x10"), def},     {Text("1,5"), def},
      {Text(" 1"), def},       {Text("1 "), def},
  };
  for (const Case& c : cases) {
    Config().ClearForTesting();
    Store(c.stored);
    const std::string shown = !c.stored ? "(missing)" : !*c.stored ? "(null)" : **c.stored;
    EXPECT_FLOAT_EQ(Config().GetFloat("k", def), c.expected) << "stored " << shown;
  }
}

TEST_F(RemoteConfigTest, GetReturnsStoredTextEvenEmptyAndDefaultForMissingOrNull) {
  EXPECT_EQ(Config().Get("k", "def"), "def");
  // The key now exists but holds a null, which Get treats like a missing key.
  Config().SetForTesting("k", std::nullopt);
  EXPECT_EQ(Config().Get("k", "def"), "def");
  Config().SetForTesting("k", "");
  EXPECT_EQ(Config().Get("k", "def"), "");  // an empty string is a stored value
  Config().SetForTesting("k", "Map text");
  EXPECT_EQ(Config().Get("k", "def"), "Map text");
}

TEST_F(RemoteConfigTest, AbsentFileGivesEmptyConfigurationWithoutErrors) {
  // Seeded so the test can tell that Reload dropped the old content; with nothing stored
  // beforehand, a Reload that did nothing would pass too.
  Config().SetForTesting("Stale", "1");
  platform::LogCapture log;
  Config().Reload();
  EXPECT_FALSE(Config().Has("Stale"));
  EXPECT_EQ(Config().GetInt("Stale", 4), 4);
  EXPECT_FALSE(log.Contains(platform::LogLevel::Error, ""));
}

// Members are held as text whatever their JSON type, so the caller's choice of getter decides how
// a value is read: "Count" works as an int, a string and a float.
TEST_F(RemoteConfigTest, ValidFileHoldsEachJsonValueAsText) {
  WriteConfigFile(R"({
    "Name": "text", "Count": 30, "Ratio": 0.5, "Tiny": 1e-3, "On": true, "Off": false,
    "Nothing": null, "Big": 3000000000, "Negative": -4, "Canvas": {"Blocks": [1, 2]}
  })");
  Config().SetForTesting("Stale", "1");
  platform::LogCapture log;
  Config().Reload();

  EXPECT_FALSE(log.Contains(platform::LogLevel::Error, ""));
  EXPECT_FALSE(Config().Has("Stale"));  // a reload replaces everything
  EXPECT_EQ(Config().Get("Name", ""), "text");
  EXPECT_EQ(Config().GetInt("Count", 0), 30);
  EXPECT_EQ(Config().Get("Count", ""), "30");
  EXPECT_FLOAT_EQ(Config().GetFloat("Ratio", 0), 0.5f);
  EXPECT_FLOAT_EQ(Config().GetFloat("Tiny", 0), 0.001f);
  EXPECT_FLOAT_EQ(Config().GetFloat("Count", 0), 30.0f);
  EXPECT_TRUE(Config().GetBool("On", false));
  EXPECT_FALSE(Config().GetBool("Off", true));
  // A JSON null keeps its key, so Has is true even though the getters below return the caller's
  // default. Has alone doesn't prove there is a usable value.
  EXPECT_TRUE(Config().Has("Nothing"));
  EXPECT_EQ(Config().GetInt("Nothing", 5), 5);
  EXPECT_EQ(Config().Get("Nothing", "d"), "d");
  // 3000000000 is stored like the other numbers but lies above 2147483647, so the failure comes at
  // GetInt and not while loading.
  EXPECT_EQ(Config().GetInt("Big", 1), 1);  // beyond 32 bits
  EXPECT_EQ(Config().GetInt("Negative", 0), -4);
  // Nested objects come back as compact JSON: the spaces after the colon and the comma in the file
  // are gone.
  EXPECT_EQ(Config().Get("Canvas", ""), R"({"Blocks":[1,2]})");
}

// A file that can't be used still wipes what was loaded before; the previous values are not kept
// as a fallback.
TEST_F(RemoteConfigTest, UnusableFileLogsOneErrorNamingItAndLeavesConfigurationEmpty) {
  struct Case {
    const char* text;
    const char* reason;  // a fragment of the error line besides the file's path
  };
  // Two kinds of failure: text that is not valid JSON, including an empty file and extra text
  // after the closing brace, and valid JSON whose root is an array, string or number.
  const Case cases[] = {
      {R"({"Count": 30)", "parse"},
      {"not json", "parse"},
      {"", "parse"},
      {R"({"Count": 30} trailing)", "parse"},
      {"[1, 2]", "not a JSON object"},
      {R"("just text")", "not a JSON object"},
      {"42", "not a JSON object"},
  };
  for (const Case& c : cases) {
    WriteConfigFile(c.text);
    // Three different numbers show where a result came from: 30 would be a member salvaged from
    // the broken file, 7 the old value, and 3, the expected one, the caller's default.
    Config().SetForTesting("Count", "7");
    platform::LogCapture log;
    Config().Reload();

    // Counted by hand because exactly one error is required, and that same line must carry both
    // the path and the reason.
    int errors = 0;
    for (const platform::LogLine& line : log.Lines()) {
      if (line.level != platform::LogLevel::Error) continue;
      ++errors;
      EXPECT_NE(line.text.find(RemoteConfig::FilePath()), std::string::npos) << line.text;
      EXPECT_NE(line.text.find(c.reason), std::string::npos) << line.text;
    }
    EXPECT_EQ(errors, 1) << "file text: " << c.text;
    EXPECT_FALSE(Config().Has("Count")) << "file text: " << c.text;
    EXPECT_EQ(Config().GetInt("Count", 3), 3);
  }
}

// Written from the table of remote settings: every key with its type and code default.
TEST_F(RemoteConfigTest, EveryRemoteSettingHasItsKeyAndDefaultWhenConfigurationIsEmpty) {
  struct FloatCase {
    remote::FloatSetting setting;
    const char* key;
    float def;
  };
  // The two NoThanksTimer entries share one key but differ in default, 2 and 1 seconds. A single
  // remote value would therefore replace both.
  const FloatCase floats[] = {
      {remote::kStackFillRatio, "StackFillRatio", 0.02f},
      {remote::kNoThanksTimerOnOpen, "NoThanksTimer", 2.0f},
      {remote::kNoThanksTimerAfterFailedVideo, "NoThanksTimer", 1.0f},
      {remote::kPopupTimer, "PopupTimer", 5.0f},
      {remote::kPopHapticTime, "PopHapticTime", 0.1f},
      {remote::kPopAudioTime, "PopAudioTime", 0.05f},
      {remote::kPopHapticIntensityDRD, "popHapticIntensityDRD", 1.0f},
      {remote::kPopHapticSharpnesDRD, "popHapticSharpnesDRD", 0.25f},
      {remote::kPopHapticIntensityIOS, "popHapticIntensityIOS", 1.0f},
      {remote::kPopHapticSharpnesIOS, "popHapticSharpnesIOS", 0.25f},
      {remote::kCoinSoundTime, "CoinSoundTime", 0.05f},
  };
  struct IntCase {
    remote::IntSetting setting;
    const char* key;
    int def;
  };
  // Keys are compared letter for letter, so odd spellings and lower-case initials are part of the
  // contract. Changing one in the settings table would look up a different key and quietly leave
  // the default in force.
  const IntCase ints[] = {
      {remote::kZoomOutButtonShowLevel, "ZoomOutButtonShowLevel", 1},
      {remote::kDelayBetweenPopups, "DelayBetweenPopups", 30},
      {remote::kPopupLevelStartDelay, "PopupLevelStartDelay", 10},
      {remote::kPowerupOfferStartLevel, "PowerupOfferStartLevel", 3},
      {remote::kPowerupOfferDelay, "PowerupOfferDelay", 45},
      {remote::kPowerupTimeout, "PowerupTimeout", 60},
      {remote::kFillAgainStackSize, "FillAgainStackSize", 300},
      {remote::kAdTimeout, "AdTimeout", 30},
      {remote::kIntersitialStartLevel, "intersitialStartLevel", 2},
      {remote::kInterInStackStartLevel, "InterInStackStartLevel", 3},
      {remote::kBannerShowLevel, "BannerShowLevel", 2},
  };
  struct BoolCase {
    remote::BoolSetting setting;
    const char* key;
    bool def;
  };
  const BoolCase bools[] = {
      {remote::kPowerupsOnGroundActivated, "PowerupsOnGroundActivated", false},
      {remote::kCallIntersitialInRecycle, "CallIntersitialInRecycle", true},
      {remote::kCallIntersitialInTimeoutFinish, "CallIntersitialInTimeoutFinish", false},
      {remote::kResetTimerOnLevelStart, "ResetTimerOnLevelStart", true},
      {remote::kCallIntersitialInLevelEnd, "CallIntersitialInLevelEnd", true},
      {remote::kInterInStackEnabled, "InterInStackEnabled", false},
      {remote::kCallIntersitialInZoomOut, "CallIntersitialInZoomOut", false},
      {remote::kIsBannerEnabledIOS, "IsBannerEnabledIOS", true},
      {remote::kIsBannerEnabledANDROID, "IsBannerEnabledANDROID", true},
  };
  // Has no default column, because text settings fall back to an empty string.
  struct StringCase {
    remote::StringSetting setting;
    const char* key;
  };
  const StringCase strings[] = {
      {remote::kRemoteCanvas, "RemoteCanvas"},
      {remote::kSpeedUpgrade, "Speed"},
      {remote::kStackSizeUpgrade, "Stack Size"},
      {remote::kZoomOutUpgrade, "Zoom Out"},
  };

  // Read finds nothing stored, since SetUp cleared the configuration, so each loop sees pure code
  // defaults. EXPECT_STREQ compares the characters of the keys; EXPECT_EQ would compare pointers.
  for (const FloatCase& c : floats) {
    EXPECT_STREQ(c.setting.key, c.key);
    EXPECT_FLOAT_EQ(remote::Read(c.setting), c.def) << c.key;
  }
  for (const IntCase& c : ints) {
    EXPECT_STREQ(c.setting.key, c.key);
    EXPECT_EQ(remote::Read(c.setting), c.def) << c.key;
  }
  for (const BoolCase& c : bools) {
    EXPECT_STREQ(c.setting.key, c.key);
    EXPECT_EQ(remote::Read(c.setting), c.def) << c.key;
  }
  for (const StringCase& c : strings) {
    EXPECT_STREQ(c.setting.key, c.key);
    EXPECT_EQ(remote::Read(c.setting), "") << c.key;
  }
  EXPECT_STREQ(remote::kPaintBombRadiusKey, "PaintBombRadius");
  EXPECT_STREQ(remote::kNoThanksTimerKey, "NoThanksTimer");
}

// Covers one setting of each type, with stored values that differ from the code defaults, for
// example 12 against 30 for AdTimeout, so a Read that ignored the configuration would fail.
TEST_F(RemoteConfigTest, SettingsReadRemoteValuesOverTheirDefaults) {
  Config().SetForTesting("StackFillRatio", "0.5");
  Config().SetForTesting("AdTimeout", "12");
  Config().SetForTesting("CallIntersitialInRecycle", "false");
  Config().SetForTesting("RemoteCanvas", R"({"Canvases":[]})");
  Config().SetForTesting("PowerupOfferDelay", "soon");  // unparsable: the default holds
  EXPECT_FLOAT_EQ(remote::Read(remote::kStackFillRatio), 0.5f);
  EXPECT_EQ(remote::Read(remote::kAdTimeout), 12);
  EXPECT_FALSE(remote::Read(remote::kCallIntersitialInRecycle));
  EXPECT_EQ(remote::Read(remote::kRemoteCanvas), R"({"Canvases":[]})");
  EXPECT_EQ(remote::Read(remote::kPowerupOfferDelay), 45);
}

// These keys have no fixed default in the settings table: the caller passes its own number, and an
// upgrade without an override reads as empty text.
TEST_F(RemoteConfigTest, KeysWithConfiguredDefaultsTakeTheCallersDefault) {
  EXPECT_EQ(remote::PowerupTimerKey("Magnet"), "Magnet_Timer");
  EXPECT_EQ(remote::ReadPowerupTimer("Magnet", 12), 12);
  EXPECT_FLOAT_EQ(remote::ReadPaintBombRadius(3.5f), 3.5f);
  EXPECT_EQ(remote::ReadUpgradeOverride("Stack Size"), "");

  // The timer key is the powerup's name plus "_Timer", so this entry changes Magnet from 12 to 20
  // while Speed, looked up as "Speed_Timer", stays at the caller's 8.
  Config().SetForTesting("Magnet_Timer", "20");
  Config().SetForTesting("PaintBombRadius", "6.25");
  Config().SetForTesting("Stack Size", R"({"MaxLevel":9})");
  EXPECT_EQ(remote::ReadPowerupTimer("Magnet", 12), 20);
  EXPECT_EQ(remote::ReadPowerupTimer("Speed", 8), 8);  // another powerup's key is not shared
  EXPECT_FLOAT_EQ(remote::ReadPaintBombRadius(3.5f), 6.25f);
  EXPECT_EQ(remote::ReadUpgradeOverride("Stack Size"), R"({"MaxLevel":9})");
  EXPECT_EQ(remote::ReadUpgradeOverride("Speed"), "");
}

// Only "iOS" selects the iOS key; the other names tried here, desktop and web included, share the
// Android one.
TEST_F(RemoteConfigTest, BannerSwitchKeyFollowsThePhonePlatform) {
  EXPECT_STREQ(remote::BannerEnabledSetting("iOS").key, "IsBannerEnabledIOS");
  EXPECT_STREQ(remote::BannerEnabledSetting("Android").key, "IsBannerEnabledANDROID");
  EXPECT_STREQ(remote::BannerEnabledSetting("Linux").key, "IsBannerEnabledANDROID");
  EXPECT_STREQ(remote::BannerEnabledSetting("Web").key, "IsBannerEnabledANDROID");
}

TEST_F(RemoteConfigTest, SdkExposesTheSameProcessWideConfiguration) {
  // Compares addresses, not contents: both names must reach the same object, so a value set
  // through one is seen through the other.
  EXPECT_EQ(&Quorvane::RemoteConfig::GetInstance(), &RemoteConfig::GetInstance());
}

}  // namespace

namespace {

TEST_F(RemoteConfigTest, AMemberNestedTooDeepIsLeftOutWithALineAndTheOthersAreKept) {
  // 65 lies just past the limit, while 100000 is deep enough to exhaust the stack of a reader that
  // makes one call per level without a bound.
  for (int depth : {65, 100000}) {
    SCOPED_TRACE(depth);
    const std::string deep = std::string(static_cast<std::size_t>(depth), '[') + "1" +
                             std::string(static_cast<std::size_t>(depth), ']');
    // "Deep" stands between other members, so reading "Speed" and "Shallow" afterwards shows that
    // loading resumes at the right place behind the dropped one. The root object counts as a
    // level: 1 plus the 63 arrays of "Shallow" makes exactly 64.
    WriteConfigFile(R"({"Count": 30, "Deep": {"inner": )" + deep +
                    R"(}, "Speed": "{\"MaxLevel\":4}", "Shallow": )" + std::string(63, '[') +
                    std::string(63, ']') + "}");
    platform::LogCapture log;
    Config().Reload();
    EXPECT_FALSE(Config().Has("Deep"));
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "\"Deep\""));
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "nested deeper than 64"));
    EXPECT_EQ(Config().GetInt("Count", 0), 30);
    // This member is a JSON string that itself contains JSON, so Get returns its unescaped
    // content.
    EXPECT_EQ(Config().Get("Speed", ""), R"({"MaxLevel":4})");
    // 63 opening and 63 closing brackets make 126 characters, so the member at the limit is kept
    // whole.
    EXPECT_EQ(Config().Get("Shallow", "").size(), 126u) << "64 levels in all are fine";
  }
}

TEST_F(RemoteConfigTest, AFileFarLargerThanSettingsIsNotRead) {
  std::string huge = R"({"Count": 30, "Pad": ")";
  // 9u << 20 is 9,437,184 characters of padding. The text remains valid JSON, so a refusal can
  // only be due to its size.
  huge.append(9u << 20, 'x');
  huge += "\"}";
  WriteConfigFile(huge);
  platform::LogCapture log;
  Config().Reload();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "bytes"));
  // "Count" comes first in the file, so its absence shows that no leading part of an oversized
  // file is used.
  EXPECT_FALSE(Config().Has("Count"));
}

}  // namespace
