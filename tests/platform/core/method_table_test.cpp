// Calls by method name through a class's MethodTable: void and bool methods, receivers that
// are gone, unknown names, and tables that extend a base class's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/method_table.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace {

using platform::CallBoolMethod;
using platform::CallMethod;
using platform::Component;
using platform::LogCapture;
using platform::LogLevel;
using platform::Ref;

// The receiver of most calls here. Each method notes its name, and its argument if it has one, in
// calls, so a test can check what ran and in which order.
class PaintComplete : public platform::Behaviour {
 public:
  void EnableNoThanks() { calls.push_back("EnableNoThanks"); }
  void RewardedCallback(bool finished) {
    calls.push_back(std::string("RewardedCallback(") + (finished ? "true" : "false") + ")");
  }
  // Virtual so that a derived class can replace it while the table entry made here stays in use.
  virtual void Reset() { calls.push_back("PaintComplete::Reset"); }
  // Void and bool methods are listed by different macros, and the kind is part of the lookup: a
  // method listed as one kind isn't found by a call of the other.
  TESSERA_METHODS(PaintComplete, TESSERA_METHOD(EnableNoThanks),
                  TESSERA_BOOL_METHOD(RewardedCallback), TESSERA_METHOD(Reset))

  std::vector<std::string> calls;
};

// Lists a method of its own and keeps the base's; overrides one the base lists.
class BonusComplete : public PaintComplete {
 public:
  void Sparkle() { calls.push_back("Sparkle"); }
  void Reset() override { calls.push_back("BonusComplete::Reset"); }
  // Names the base so that its entries stay reachable. Reset is not listed again, as the base's
  // entry already leads to the override.
  TESSERA_METHODS_EXTEND(BonusComplete, PaintComplete, TESSERA_METHOD(Sparkle))
};

// Declares no table of its own: the base's applies.
class QuietComplete : public PaintComplete {};

// Has no table at all, neither its own nor an inherited one, for the error that names the object
// instead of a class.
class Plain : public Component {};

class MethodTableTest : public ::testing::Test {
 protected:
  // Gives each component an object of its own; the name matters only where an error line quotes
  // it.
  template <class T>
  T& Make(const std::string& name = "popup") {
    return world.CreateObject(name).AddComponent<T>();
  }
  platform::World world;
  LogCapture log;
};

TEST_F(MethodTableTest, CallsTheNamedMethod) {
  auto& popup = Make<PaintComplete>();
  EXPECT_TRUE(CallMethod(&popup, "EnableNoThanks"));
  // The receiver can be a Ref or a plain pointer; both take the same path to the method.
  EXPECT_TRUE(CallBoolMethod(Ref<PaintComplete>(popup), "RewardedCallback", true));
  EXPECT_TRUE(CallBoolMethod(&popup, "RewardedCallback", false));
  EXPECT_EQ(popup.calls, (std::vector<std::string>{"EnableNoThanks", "RewardedCallback(true)",
                                                   "RewardedCallback(false)"}));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MethodTableTest, UnknownNameOrWrongKindLogsOneErrorAndCallsNothing) {
  auto& popup = Make<PaintComplete>();
  auto& plain = Make<Plain>("banner");
  // Covers a name that doesn't exist, both kinds mixed up, and a name in the wrong case, since
  // names are matched exactly. The text names the class that holds the table or, for want of a
  // table, the object.
  const struct {
    Component* receiver;
    const char* name;
    bool asBool;
    const char* error;
  } cases[] = {
      {&popup, "Nope", false, "no method Nope on PaintComplete"},
      {&popup, "Nope", true, "no method Nope on PaintComplete"},
      {&popup, "RewardedCallback", false, "no method RewardedCallback on PaintComplete"},
      {&popup, "EnableNoThanks", true, "no method EnableNoThanks on PaintComplete"},
      {&popup, "enablenothanks", false, "no method enablenothanks on PaintComplete"},
      {&plain, "EnableNoThanks", false, "no method EnableNoThanks on object \"banner\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Cleared each round, so that the check for exactly one line counts this call's error alone.
    log.Clear();
    const bool called =
        c.asBool ? CallBoolMethod(c.receiver, c.name, true) : CallMethod(c.receiver, c.name);
    EXPECT_FALSE(called);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, c.error);
  }
  // Looked at after all the cases: a failed call must not fall back to a method with a similar
  // name or of the other kind.
  EXPECT_TRUE(popup.calls.empty());
}

TEST_F(MethodTableTest, ReceiverThatIsGoneIsNotCalled) {
  auto& go = world.CreateObject("popup");
  auto& popup = go.AddComponent<PaintComplete>();
  // Taken while the component is alive; it turns empty once the component is destroyed. The plain
  // reference popup gives no such sign and must not be used after the frame below.
  Ref<Component> receiver(popup);
  world.Destroy(go);
  world.RunFrame(1.0f / 60);  // destruction happens at the end of the frame
  ASSERT_FALSE(receiver);
  EXPECT_FALSE(CallBoolMethod(receiver, "RewardedCallback", true));
  EXPECT_FALSE(CallMethod(receiver, "EnableNoThanks"));
  EXPECT_FALSE(CallMethod(nullptr, "EnableNoThanks"));
  // A receiver that is gone, or null, is no error: the call returns false without a log line,
  // unlike an unknown name on a live receiver.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MethodTableTest, DerivedTablesReachBaseMethodsAndOverrides) {
  auto& bonus = Make<BonusComplete>();
  auto& quiet = Make<QuietComplete>();
  EXPECT_TRUE(CallMethod(&bonus, "Sparkle"));
  EXPECT_TRUE(CallMethod(&bonus, "EnableNoThanks"));
  EXPECT_TRUE(CallBoolMethod(&bonus, "RewardedCallback", true));
  // Found through the base's entry, yet the override runs, because the call is virtual.
  EXPECT_TRUE(CallMethod(&bonus, "Reset"));
  EXPECT_EQ(bonus.calls,
            (std::vector<std::string>{"Sparkle", "EnableNoThanks", "RewardedCallback(true)",
                                      "BonusComplete::Reset"}));
  EXPECT_TRUE(CallMethod(&quiet, "EnableNoThanks"));
  EXPECT_FALSE(CallMethod(&quiet, "Sparkle"));
  // The error names PaintComplete although the object is a QuietComplete, as the name comes from
  // the table that was searched.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no method Sparkle on PaintComplete"));
  EXPECT_EQ(bonus.Methods()->className(), "BonusComplete");
}

}  // namespace
