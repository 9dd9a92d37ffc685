// Lookup of named methods in a class's MethodTable and the calls by name.
#include "platform/core/method_table.h"

#include <string>

#include "platform/core/log.h"

namespace platform {

// Resolves a method name to a function pointer and calls it on a component. Tables form a chain
// from a class to its bases, which Find walks for the wanted signature; the free functions get the
// first table from the receiver's Methods(). A receiver that is gone fails silently, while an
// unknown name is logged.
MethodTable::MethodTable(std::string_view className, std::initializer_list<Entry> entries,
                         const MethodTable* base)
    : className_(className), entries_(entries), base_(base) {}

const MethodTable::Entry* MethodTable::Find(std::string_view name, bool wantBool) const {
  // Nearer tables come first, so a derived class's entry hides a base entry of the same name and
  // signature. An entry with the other signature is passed over and the search goes on.
  for (const MethodTable* table = this; table; table = table->base_)
    for (const Entry& entry : table->entries_)
      if (entry.name == name && (wantBool ? entry.boolCall != nullptr : entry.call != nullptr))
        return &entry;
  return nullptr;
}

MethodTable::VoidCall MethodTable::FindVoid(std::string_view name) const {
  const Entry* entry = Find(name, false);
  return entry ? entry->call : nullptr;
}

MethodTable::BoolCall MethodTable::FindBool(std::string_view name) const {
  const Entry* entry = Find(name, true);
  return entry ? entry->boolCall : nullptr;
}

std::string DescribeReceiver(const Component& receiver) {
  // A null table means the class lists no methods, so the object's own name has to identify it.
  if (const MethodTable* table = receiver.Methods()) return std::string(table->className());
  return "object \"" + receiver.name() + "\"";
}

namespace {

void LogNoMethod(const Component& receiver, std::string_view name) {
  LogError("no method " + std::string(name) + " on " + DescribeReceiver(receiver));
}

}  // namespace

bool HasMethod(const Component& receiver, std::string_view name) {
  const MethodTable* table = receiver.Methods();
  // Looks for void() methods only: a name listed just as void(bool) gives false.
  return table && table->FindVoid(name);
}

bool CallMethod(Ref<Component> receiver, std::string_view name) {
  Component* target = receiver.get();
  if (!target) return false;
  const MethodTable* table = target->Methods();
  MethodTable::VoidCall call = table ? table->FindVoid(name) : nullptr;
  if (!call) {
    LogNoMethod(*target, name);
    return false;
  }
  // Nothing uses target after this, so the method may destroy its own component.
  call(*target);
  return true;
}

bool CallBoolMethod(Ref<Component> receiver, std::string_view name, bool value) {
  Component* target = receiver.get();
  if (!target) return false;
  const MethodTable* table = target->Methods();
  MethodTable::BoolCall call = table ? table->FindBool(name) : nullptr;
  if (!call) {
    LogNoMethod(*target, name);
    return false;
  }
  call(*target, value);
  return true;
}

}  // namespace platform
