// The JSON codec: field order, absent fields, nested records and vectors, errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/storage/json.h"

namespace {

// The defaults are all non-zero and non-empty, so a read that clears a field instead of leaving it
// alone shows up in a comparison with a fresh record.
struct Inner {
  int count = 3;
  float ratio = 0.25f;
  std::string label = "fresh";
  bool on = true;
  glm::vec3 at{1.0f, 2.0f, 3.0f};
  // The macro takes the fields that make up the record. The tests expect keys in the order of this
  // list, and a member left off it, like Hooked's hook further down, is not part of the record.
  TESSERA_JSON_RECORD(Inner, count, ratio, label, on, at)
};

// Declaration order deliberately not alphabetical: a sorted map would reorder it.
struct Outer {
  std::string zeta = "z";
  int alpha = 7;
  Inner inner;
  std::vector<Inner> items;
  // Not empty by default, so that "[]" and an absent field end differently: no elements in the
  // first case, 4 and 5 in the second.
  std::vector<int> ids{4, 5};
  glm::vec2 size{0.5f, 1.5f};
  glm::vec4 tint{0.1f, 0.2f, 0.3f, 1.0f};
  TESSERA_JSON_RECORD(Outer, zeta, alpha, inner, items, ids, size, tint)
};

// Floats are compared exactly, with no tolerance, because a round trip must give back the same
// value. Under these rules -0.0 equals 0.0 and NaN equals nothing, so the tests that use them
// check with signbit and isnan instead.
bool operator==(const Inner& a, const Inner& b) {
  return a.count == b.count && a.ratio == b.ratio && a.label == b.label && a.on == b.on &&
         a.at == b.at;
}
// Comparing items goes through the operator above for each element. A field added to either struct
// must be added to its operator too, or the tests stop noticing when that field is lost.
bool operator==(const Outer& a, const Outer& b) {
  return a.zeta == b.zeta && a.alpha == b.alpha && a.inner == b.inner && a.items == b.items &&
         a.ids == b.ids && a.size == b.size && a.tint == b.tint;
}

}  // namespace

// Declared after the struct, at namespace scope, as a record of another module might be.
namespace outside {
struct Pair {
  int first = 1;
  std::string second = "two";
};
// Here the macro stands outside the struct and names the type itself, so it depends on first and
// second being accessible from namespace scope.
TESSERA_JSON_RECORD(Pair, first, second)
}  // namespace outside

namespace {

TEST(JsonCodec, WritesFieldsInDeclarationOrderWithCompactNumbers) {
  Inner inner;
  inner.ratio = 0.1f;  // a float that has no exact double: must still read as 0.1
  // The whole text is compared, so spacing counts as well as order. Widened to a double, 0.1f
  // would print as 0.10000000149011612, while whole floats such as 1.0 must keep their fraction.
  EXPECT_EQ(platform::ToJson(inner),
            R"({"count":3,"ratio":0.1,"label":"fresh","on":true,"at":{"x":1.0,"y":2.0,"z":3.0}})");

  // In alphabetical order alpha would come before zeta, so the positions of these three keys tell
  // declaration order from sorted order.
  std::string outer = platform::JsonCodec::ToJson(Outer{});
  EXPECT_LT(outer.find("\"zeta\""), outer.find("\"alpha\""));
  EXPECT_LT(outer.find("\"alpha\""), outer.find("\"inner\""));
  EXPECT_NE(outer.find(R"("tint":{"x":0.1,"y":0.2,"z":0.3,"w":1.0})"), std::string::npos);
  EXPECT_NE(outer.find(R"("ids":[4,5])"), std::string::npos);
}

TEST(JsonCodec, RoundTripsEveryFieldKind) {
  Outer record;
  record.zeta = "quote \" and unicode \xC3\xA9";
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
  // minus sign is applied only after the literal has its type.
  record.alpha = -2147483647 - 1;
  record.inner.ratio = 1e-7f;
  // The edges of the float range: negative zero, the largest finite float and the smallest normal
  // one.
  record.inner.at = {-0.0f, 3.4028235e38f, 1.17549435e-38f};
  record.items = {Inner{}, Inner{9, 0.75f, "second", false, {7.0f, 8.0f, 9.0f}}};
  // An empty vector must be written as one. If it were left out of the text, the record read back
  // would keep its default 4, 5 and differ.
  record.ids = {};
  // Neither third has an exact binary or short decimal form, so the text needs enough digits to
  // lead back to the same float.
  record.size = {1.0f / 3.0f, 2.0f / 3.0f};
  record.tint = {0.123456789f, 0.5f, 0.0f, 0.999999f};

  Outer back = platform::JsonCodec::FromJson<Outer>(platform::ToJson(record));
  EXPECT_EQ(back, record);
  // The comparison above cannot see a lost sign, since -0.0f == 0.0f is true.
  EXPECT_TRUE(std::signbit(back.inner.at.x));
}

TEST(JsonCodec, RecordDeclaredOutsideItsStructWorks) {
  outside::Pair pair{5, "five"};
  EXPECT_EQ(platform::ToJson(pair), R"({"first":5,"second":"five"})");
  outside::Pair back = platform::FromJson<outside::Pair>(R"({"second":"x"})");
  EXPECT_EQ(back.first, 1);
  EXPECT_EQ(back.second, "x");
}

// What a fresh record reads from text that leaves fields out.
struct AbsentCase {
  const char* name;
  const char* text;
  Outer expected;
};

// Builds an expected record from a fresh one, so each case names only what differs from the
// defaults. The parameter is a plain function pointer, which the lambdas in the table convert to
// because they capture nothing.
Outer With(void (*change)(Outer&)) {
  Outer record;
  change(record);
  return record;
}

TEST(JsonCodec, AbsentFieldsKeepAFreshRecordsValue) {
  const AbsentCase cases[] = {
      {"empty object", "{}", Outer{}},
      {"unknown fields only", R"({"removed":1,"other":{"a":2}})", Outer{}},
      {"one top field", R"({"alpha":42})", With([](Outer& o) { o.alpha = 42; })},
      {"nested record partly given", R"({"inner":{"label":"set"}})",
       With([](Outer& o) { o.inner.label = "set"; })},
      {"vector element partly given", R"({"items":[{"count":8},{}]})", With([](Outer& o) {
         // The comma makes this one statement: two fresh elements first, then the count of the
         // first. The "{}" in the text must still produce an element, with all its defaults.
         o.items = {Inner{}, Inner{}}, o.items[0].count = 8;
       })},
      {"vector replaced whole", R"({"ids":[9]})", With([](Outer& o) { o.ids = {9}; })},
      {"vector emptied", R"({"ids":[]})", With([](Outer& o) { o.ids.clear(); })},
      {"vector component partly given", R"({"size":{"y":4}})",
       With([](Outer& o) { o.size.y = 4.0f; })},
      {"deep vector inside nested", R"({"inner":{"at":{"z":-1}}})",
       With([](Outer& o) { o.inner.at.z = -1.0f; })},
  };
  for (const AbsentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::FromJson<Outer>(c.text), c.expected);
  }
}

TEST(JsonCodec, OverwriteKeepsTheRecordsCurrentValues) {
  Outer record;
  // 100 and 55 are neither the defaults (7 and 3) nor in the text, so they survive only if the
  // read starts from the record as it stands and not from a fresh one.
  record.alpha = 100;
  record.inner.count = 55;
  record.items = {Inner{}};
  platform::FromJsonOverwrite(R"({"zeta":"new","inner":{"on":false}})", record);
  EXPECT_EQ(record.zeta, "new");
  EXPECT_EQ(record.alpha, 100);
  EXPECT_EQ(record.inner.count, 55);
  EXPECT_FALSE(record.inner.on);
  // A fresh Outer has no items, so one element shows that the absent vector was kept and not
  // reset.
  EXPECT_EQ(record.items.size(), 1u);
}

TEST(JsonCodec, VectorOfRecordsAtTheTop) {
  // The {} given for at replaces the member's 1, 2, 3 default, so this element differs from a
  // fresh Inner in all five fields.
  std::vector<Inner> list{Inner{}, Inner{1, 2.0f, "b", false, {}}};
  std::string text = platform::ToJson(list);
  EXPECT_EQ(text.front(), '[');
  EXPECT_EQ(platform::FromJson<std::vector<Inner>>(text), list);
  auto partial = platform::FromJson<std::vector<Inner>>(R"([{"label":"only"}])");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].count, 3);
  EXPECT_EQ(partial[0].label, "only");
}

TEST(JsonCodec, WorksThroughNlohmannsOwnConversions) {
  Inner inner;
  inner.count = 12;
  // Plain assignment and get<Inner>() use the library's own conversion lookup, which has to find
  // what the macro defines without help from the platform functions.
  platform::Json json = inner;
  EXPECT_EQ(json["count"], 12);
  EXPECT_EQ(json.get<Inner>(), inner);
  EXPECT_EQ(platform::FromJsonValue<Outer>(platform::ToJsonValue(Outer{})), Outer{});
}

// A record with a member the record does not declare: a run-time hook.
struct Hooked {
  std::string name = "a";
  std::vector<Inner> parts;
  int hook = 0;  // not stored
  TESSERA_JSON_RECORD(Hooked, name, parts)
};

TEST(JsonCodec, CopyRecordCopiesTheDeclaredFieldsIntoTheBuffersItHas) {
  Hooked from;
  // Longer than the space common string implementations keep inside the object, so copying it
  // needs a heap buffer, and the 100 characters reserved in the target can hold it.
  from.name = "a name that does not fit in a short string";
  from.parts = {Inner{}, Inner{9, 0.75f, "second", false, {7.0f, 8.0f, 9.0f}}};
  from.hook = 1;
  Hooked to;
  to.hook = 2;
  to.name.reserve(100);
  // One element more than the source has. The copy must drop the third and keep the first two in
  // place, because a new vector would move partsBuffer.
  to.parts.resize(3);
  // "second" is short enough to sit inside the string object, so only a reserved heap buffer can
  // show whether the element was assigned in place or replaced.
  to.parts[1].label.reserve(100);
  const char* nameBuffer = to.name.data();
  const Inner* partsBuffer = to.parts.data();
  const char* labelBuffer = to.parts[1].label.data();

  platform::CopyRecord(from, to);
  EXPECT_EQ(to.name, from.name);
  EXPECT_EQ(to.parts, from.parts);
  EXPECT_EQ(to.hook, 2) << "what is not declared keeps its value";
  EXPECT_EQ(to.name.data(), nameBuffer);
  EXPECT_EQ(to.parts.data(), partsBuffer);
  EXPECT_EQ(to.parts[1].label.data(), labelBuffer);

  Outer outer;  // nested records, vectors, glm vectors
  outer.items = {Inner{}};
  outer.inner.count = 12;
  Outer copy;
  platform::CopyRecord(outer, copy);
  EXPECT_EQ(copy, outer);
}

TEST(JsonCodec, MalformedTextAndWrongTypesRaiseJsonError) {
  // The first four texts fail to parse, and the next ones parse but hold the wrong type or shape.
  // The last two are numbers an int cannot hold: 4294967296 is 2 to the 32nd, which would become 0
  // if merely cut to 32 bits.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty text", ""},
      {"cut short", R"({"alpha":1)"},
      {"missing value", R"({"alpha":})"},
      {"trailing garbage", R"({} x)"},
      {"string for an int", R"({"alpha":"seven"})"},
      {"int for a string", R"({"zeta":5})"},
      {"string for a bool", R"({"inner":{"on":"yes"}})"},
      {"number for a record", R"({"inner":5})"},
      {"object for a vector", R"({"ids":{}})"},
      {"string inside an int vector", R"({"ids":[1,"2"]})"},
      {"wrong type in a vector element", R"({"items":[{"count":[]}]})"},
      {"array for a glm vector", R"({"size":[1,2]})"},
      {"string for a glm component", R"({"size":{"x":"1"}})"},
      {"array at the top", "[1]"},
      {"int too large for an int", R"({"alpha":4294967296})"},
      {"float too large for an int", R"({"alpha":1e30})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outer record;
    // Differs from the default 7 and from the alpha values in the texts, so both a reset and a
    // half-applied read are caught.
    record.alpha = 99;
    try {
      platform::FromJsonOverwrite(c.text, record);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const platform::JsonError& error) {
      EXPECT_NE(std::string(error.what()).find("[json.exception."), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(record.alpha, 99) << "a failed read must leave the record as it was";
  }
}

TEST(JsonCodec, ErrorTextIsNlohmanns) {
  std::string expected;
  try {
    // The parser itself supplies the expected message, so the test does not depend on the wording
    // or position details of a syntax error.
    platform::Json parsed = platform::Json::parse("{\"a\":");
  } catch (const nlohmann::json::exception& error) {
    expected = error.what();
  }
  // Without this, a parse that did not throw would leave an empty string to compare against.
  ASSERT_FALSE(expected.empty());
  try {
    (void)platform::FromJson<Outer>("{\"a\":");
    FAIL() << "no error";
  } catch (const platform::JsonError& error) {
    EXPECT_EQ(error.what(), expected);
  }
  try {
    (void)platform::FromJson<Outer>(R"({"alpha":"x"})");
    FAIL() << "no error";
  } catch (const platform::JsonError& error) {
    EXPECT_STREQ(error.what(),
                 "[json.exception.type_error.302] type must be number, but is string");
  }
}

TEST(JsonCodec, NonFiniteFloatsWriteAsNullAndReadBackAsNan) {
  Inner inner;
  inner.ratio = std::nanf("");
  std::string text = platform::ToJson(inner);
  EXPECT_NE(text.find(R"("ratio":null)"), std::string::npos);
  // NaN is unequal to itself, so EXPECT_EQ could not confirm it.
  EXPECT_TRUE(std::isnan(platform::FromJson<Inner>(text).ratio));
}

TEST(JsonCodec, InvalidUtf8IsReplacedNotThrown) {
  Inner inner;
  // The byte FF cannot occur in valid UTF-8. The three bytes expected after the read are U+FFFD,
  // the replacement character, so the rest of the label survives around it.
  inner.label = "bad \xFF byte";
  std::string text;
  ASSERT_NO_THROW(text = platform::ToJson(inner));
  EXPECT_EQ(platform::FromJson<Inner>(text).label, "bad \xEF\xBF\xBD byte");
}

}  // namespace

namespace {

struct Owner {
  int id = 0;
};

struct WithRuntimeReferences {
  std::string Name = "block";
  Owner* Current = nullptr;
  std::vector<Owner*> Linked;
  TESSERA_JSON_RECORD(WithRuntimeReferences, Name, Current, Linked)
};

}  // namespace

TEST(JsonCodec, RuntimeReferencesWriteAsNullAndAreNeverReadBack) {
  Owner live;
  WithRuntimeReferences record;
  record.Current = &live;
  record.Linked = {&live, &live};
  // The vector of two pointers becomes a single null, not an array of two nulls.
  EXPECT_EQ(platform::ToJson(record), R"({"Name":"block","Current":null,"Linked":null})");

  WithRuntimeReferences target;
  target.Current = &live;
  target.Linked = {&live};
  // Numbers stand where the pointers would be. They must be passed over without a type error while
  // Name, in the same object, is read as usual.
  platform::FromJsonOverwrite(R"({"Name":"x","Current":12,"Linked":[1,2,3]})", target);
  EXPECT_EQ(target.Name, "x");
  EXPECT_EQ(target.Current, &live) << "stored text cannot redirect a live reference";
  EXPECT_EQ(target.Linked.size(), 1u);
}

// ---- nesting depth and lenient reads ---------------------------------------------------------

namespace {

// Gives depth opening brackets and then as many closing ones: 3 makes "[[[]]]", which is valid
// JSON.
std::string NestedArrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

}  // namespace

TEST(JsonDepth, CountsArraysAndObjectsOutsideStrings) {
  struct Case {
    const char* text;
    int depth;
  };
  // In the fourth text the outer object, the array, the object in it and the value of b make 4. In
  // the last, the leading closers must not take the count below zero, so the two openers after
  // them give 2.
  const Case cases[] = {
      {"", 0},
      {"17", 0},
      {"[]", 1},
      {R"({"a":[{"b":{}}]})", 4},
      {R"(["[[[[", "{{{"])", 1},       // brackets inside strings do not count
      {R"(["\"[[[", "\\", [2]])", 2},  // nor after an escaped quote; a closed backslash ends
      {"[[[", 3},                      // malformed: measured as far as it goes
      {"]]][[", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::JsonNestingDepth(c.text), c.depth) << c.text;
  EXPECT_EQ(platform::JsonNestingDepth(NestedArrays(100000)), platform::kMaxJsonDepth + 1)
      << "stops counting past the limit";
}

TEST(JsonDepth, TextsNestedDeeperThanTheLimitAreRefusedWithAClearError) {
  // The limit itself is still accepted; the loop below starts one level past it.
  EXPECT_NO_THROW(platform::ParseJson(NestedArrays(platform::kMaxJsonDepth)));
  for (int depth : {platform::kMaxJsonDepth + 1, 100000}) {
    SCOPED_TRACE(depth);
    try {
      platform::ParseJson(NestedArrays(depth));
      ADD_FAILURE() << "a text this deep must be refused";
    } catch (const platform::JsonError& error) {
      EXPECT_NE(std::string(error.what()).find("nested deeper than 64"), std::string::npos)
          << error.what();
    }
    // Records read through the same door.
    const std::string record = R"({"alpha":)" + NestedArrays(depth) + "}";
    EXPECT_THROW(platform::FromJson<Outer>(record), platform::JsonError);
    Outer kept;
    // A wrong type for alpha would only be reported by a lenient read, so the throw here comes
    // from the depth.
    EXPECT_THROW(platform::FromJsonLenient(record, kept), platform::JsonError);
  }
}

TEST(JsonLenient, AFieldOfTheWrongTypeKeepsItsValueAndTheRestIsRead) {
  Outer record;
  record.alpha = 11;
  const auto problems = platform::FromJsonLenient(
      R"({"zeta":"read","alpha":"x","inner":{"count":"y","label":"in"},
          "items":[{"count":1},"junk",{"count":3}],"ids":[1,"2",3],"size":[1,2]})",
      record);
  EXPECT_EQ(record.zeta, "read");
  EXPECT_EQ(record.alpha, 11);
  EXPECT_EQ(record.inner.count, 3);
  EXPECT_EQ(record.inner.label, "in");
  ASSERT_EQ(record.items.size(), 2u);
  EXPECT_EQ(record.items[0].count, 1);
  // The bad element is dropped, not replaced by a default, so the third element of the text moves
  // up to index 1.
  EXPECT_EQ(record.items[1].count, 3);
  EXPECT_EQ(record.ids, (std::vector<int>{1, 3}));
  EXPECT_EQ(record.size, glm::vec2(0.5f, 1.5f));
  // Indexes count positions in the text: items[1] is "junk" there, although the vector that was
  // read has a good element at 1.
  const std::vector<std::string> paths = {"alpha", "inner.count", "items[1]", "ids[1]", "size"};
  ASSERT_EQ(problems.size(), paths.size());
  // rfind with start position 0 can match only at the beginning, so this checks the prefix.
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(problems[i].rfind(paths[i] + ": ", 0), 0u) << problems[i];
}

TEST(JsonLenient, TextThatIsNotAnObjectIsRefusedAndLeavesTheRecord) {
  // Leniency covers fields inside an object, not the text as a whole: "null" and "[1]" are valid
  // JSON and are still refused. The last text is cut short after alpha, whose 1 must not reach the
  // record.
  for (const char* text : {"", "[1]", "null", "{\"alpha\":1"}) {
    Outer record;
    record.alpha = 11;
    EXPECT_THROW(platform::FromJsonLenient(text, record), platform::JsonError) << text;
    EXPECT_EQ(record.alpha, 11) << text;
  }
}
