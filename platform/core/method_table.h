// MethodTable: the per-class list of public methods that can be called by name (delayed
// calls, the ads callback), and the calls through it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class MethodTable {
 public:
  using VoidCall = void (*)(Component&);
  using BoolCall = void (*)(Component&, bool);
  /// One named method: exactly one of the two calls is set.
  struct Entry {
    std::string_view name;
    VoidCall call = nullptr;
    BoolCall boolCall = nullptr;
  };

  /// `className` and the entries' names must outlive the table (the macros pass literals).
  /// `base` is searched after this table's own entries.
  MethodTable(std::string_view className, std::initializer_list<Entry> entries,
              const MethodTable* base = nullptr);

  std::string_view className() const { return className_; }
  /// The void() method of that name, or null.
  VoidCall FindVoid(std::string_view name) const;
  /// The void(bool) method of that name, or null.
  BoolCall FindBool(std::string_view name) const;

 private:
  const Entry* Find(std::string_view name, bool wantBool) const;

  std::string_view className_;
  std::vector<Entry> entries_;
  const MethodTable* base_;
};

/// Calls `receiver`'s void() method `name`. A receiver that is gone (null Ref) is not called and
/// gives false; a name its class does not list logs "no method <name> on <class>" and gives false.
bool CallMethod(Ref<Component> receiver, std::string_view name);
/// Same for a void(bool) method, passing `value`.
bool CallBoolMethod(Ref<Component> receiver, std::string_view name, bool value);
/// True when the receiver's class lists a void() method `name`.
bool HasMethod(const Component& receiver, std::string_view name);
/// The class name from the receiver's table, or `object "name"` when its class lists nothing.
std::string DescribeReceiver(const Component& receiver);

}  // namespace platform

/// Inside a Component subclass's public section: overrides Methods() with the listed methods.
///   TESSERA_METHODS(PaintComplete, TESSERA_METHOD(EnableNoThanks),
///                   TESSERA_BOOL_METHOD(RewardedCallback))
#define TESSERA_METHODS(Class, ...)                                           \
  const ::platform::MethodTable* Methods() const override {                   \
    using TesseraSelf = Class;                                                \
    static const ::platform::MethodTable tesseraTable(#Class, {__VA_ARGS__}); \
    return &tesseraTable;                                                     \
  }

/// Like TESSERA_METHODS, for a class whose base lists methods of its own: the base's are
/// callable on it too.
#define TESSERA_METHODS_EXTEND(Class, Base, ...)                              \
  const ::platform::MethodTable* Methods() const override {                   \
    using TesseraSelf = Class;                                                \
    static const ::platform::MethodTable tesseraTable(#Class, {__VA_ARGS__},  \
                                                      this->Base::Methods()); \
    return &tesseraTable;                                                     \
  }

// clang-format off
/// A public `void name()` of the class named in TESSERA_METHODS.
#define TESSERA_METHOD(name)                                                  \
  ::platform::MethodTable::Entry{                                             \
      #name,                                                                  \
      [](::platform::Component& c) { static_cast<TesseraSelf&>(c).name(); }, \
      nullptr}

/// A public `void name(bool)` of the class named in TESSERA_METHODS.
#define TESSERA_BOOL_METHOD(name)                                             \
  ::platform::MethodTable::Entry{                                             \
      #name,                                                                  \
      nullptr,                                                                \
      [](::platform::Component& c, bool value) {                              \
        static_cast<TesseraSelf&>(c).name(value);                             \
      }}
// clang-format on
