// The JSON codec for records: public fields by name, in declaration order, on
// nlohmann::ordered_json. A field absent from the text keeps the record's current value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/storage/json_record.h"

namespace platform {

template <class T>
class Ref;

using Json = nlohmann::ordered_json;

// Malformed text, or a value of the wrong type for its field; what() is nlohmann's message.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects that any JSON text read by the game may have. Our
// records nest a few levels; dumping, copying or comparing a value recurses once a level, so a
// deeper text is refused before it is parsed rather than left to overflow the stack later.
inline constexpr int kMaxJsonDepth = 64;

// The nesting depth of arrays and objects in text (brackets inside strings do not count),
// counting no further than limit + 1. Malformed text is measured as far as it goes.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// Parses one JSON text. Throws JsonError when it is malformed or nested deeper than
// kMaxJsonDepth. Every JSON text the game reads goes through here (or through FromJson).
Json ParseJson(std::string_view text);

namespace json_detail {

class FieldWriter;
class FieldReader;

// A record declares its fields with TESSERA_JSON_RECORD, inside the struct (static members)
// or after it in the struct's namespace (free functions found by argument-dependent lookup).
template <class T>
concept MemberRecord = requires(const T& in, T& out, FieldWriter& writer, FieldReader& reader) {
  T::TesseraJsonFields_(in, writer);
  T::TesseraJsonFields_(out, reader);
};
template <class T>
concept FreeRecord = requires(const T& in, T& out, FieldWriter& writer, FieldReader& reader) {
  TesseraJsonFields_(in, writer);
  TesseraJsonFields_(out, reader);
};
template <class T>
concept Record = MemberRecord<T> || FreeRecord<T>;

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// References to live objects (raw pointers and Refs) exist only at run time: written as null and
// never read back, so stored text cannot point anywhere.
template <class T>
struct IsRuntimeOnly : std::is_pointer<T> {};
template <class T>
struct IsRuntimeOnly<Ref<T>> : std::true_type {};
template <class E, class A>
struct IsRuntimeOnly<std::vector<E, A>> : IsRuntimeOnly<E> {};

template <class T>
struct IsGlmVec : std::false_type {};
template <glm::length_t L, class S, glm::qualifier Q>
struct IsGlmVec<glm::vec<L, S, Q>> : std::true_type {};

// The double whose shortest text is the float's shortest text: 0.1f is written as 0.1, not as
// 0.10000000149011612, and still reads back as the same float.
double FloatForJson(float value);
[[noreturn]] void ThrowTypeMismatch(const char* expected, const Json& value);
[[noreturn]] void ThrowOutOfRange(const Json& value);

template <class T>
Json Encode(const T& value);
template <class T>
void Decode(const Json& json, T& value);

class FieldWriter {
 public:
  explicit FieldWriter(Json& out) : out_(out) {}
  template <class V>
  void Field(const char* name, const V& value) {
    out_[name] = Encode(value);
  }

 private:
  Json& out_;
};

class FieldReader {
 public:
  explicit FieldReader(const Json& in) : in_(in) {}
  template <class V>
  void Field(const char* name, V& value) {
    auto found = in_.find(name);
    if (found != in_.end()) Decode(*found, value);
  }

 private:
  const Json& in_;
};

template <class T>
bool DecodeLenient(const Json& json, T& value, const std::string& path,
                   std::vector<std::string>& problems);

// The lenient reader's visitor: a field that does not decode keeps its value and is noted.
class LenientFieldReader {
 public:
  LenientFieldReader(const Json& in, const std::string& path, std::vector<std::string>& problems)
      : in_(in), path_(path), problems_(problems) {}
  template <class V>
  void Field(const char* name, V& value) {
    auto found = in_.find(name);
    if (found == in_.end()) return;
    DecodeLenient(*found, value, path_.empty() ? std::string(name) : path_ + "." + name, problems_);
  }

 private:
  const Json& in_;
  const std::string& path_;
  std::vector<std::string>& problems_;
};

template <class T, class Io>
void VisitFields(T& record, Io& io) {
  using Plain = std::remove_const_t<T>;
  if constexpr (MemberRecord<Plain>) {
    Plain::TesseraJsonFields_(record, io);
  } else {
    TesseraJsonFields_(record, io);
  }
}

template <class T>
void DecodeInteger(const Json& json, T& value) {
  using Limits = std::numeric_limits<T>;
  if (json.is_number_integer() && !json.is_number_unsigned()) {
    auto number = json.get<std::int64_t>();
    if (std::cmp_less(number, Limits::min()) || std::cmp_greater(number, Limits::max())) {
      ThrowOutOfRange(json);
    }
    value = static_cast<T>(number);
  } else if (json.is_number_unsigned()) {
    auto number = json.get<std::uint64_t>();
    if (std::cmp_greater(number, Limits::max())) ThrowOutOfRange(json);
    value = static_cast<T>(number);
  } else if (json.is_number_float()) {
    // Range-checked before converting: an out-of-range float-to-int cast is undefined.
    auto number = json.get<double>();
    if (!(number >= static_cast<double>(Limits::min()) &&
          number <= static_cast<double>(Limits::max()))) {
      ThrowOutOfRange(json);
    }
    value = static_cast<T>(number);
  } else {
    json.get_to(value);  // nlohmann's own error for the other kinds
  }
}

template <class T>
Json Encode(const T& value) {
  if constexpr (IsRuntimeOnly<T>::value) {
    return Json(nullptr);
  } else if constexpr (Record<T>) {
    Json out = Json::object();
    FieldWriter writer(out);
    VisitFields(value, writer);
    return out;
  } else if constexpr (IsGlmVec<T>::value) {
    static constexpr const char* kNames[] = {"x", "y", "z", "w"};
    Json out = Json::object();
    for (glm::length_t i = 0; i < T::length(); ++i) out[kNames[i]] = Encode(value[i]);
    return out;
  } else if constexpr (IsVector<T>::value) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(Encode(element));
    return out;
  } else if constexpr (std::is_same_v<T, float>) {
    return Json(FloatForJson(value));
  } else {
    return Json(value);
  }
}

template <class T>
void Decode(const Json& json, T& value) {
  if constexpr (IsRuntimeOnly<T>::value) {
    (void)json;
    (void)value;
  } else if constexpr (Record<T>) {
    if (!json.is_object()) ThrowTypeMismatch("object", json);
    FieldReader reader(json);
    VisitFields(value, reader);
  } else if constexpr (IsGlmVec<T>::value) {
    if (!json.is_object()) ThrowTypeMismatch("object", json);
    static constexpr const char* kNames[] = {"x", "y", "z", "w"};
    for (glm::length_t i = 0; i < T::length(); ++i) {
      auto found = json.find(kNames[i]);
      if (found != json.end()) Decode(*found, value[i]);
    }
  } else if constexpr (IsVector<T>::value) {
    if (!json.is_array()) ThrowTypeMismatch("array", json);
    T elements;
    elements.reserve(json.size());
    for (const Json& item : json) {
      // Each element starts as a fresh value, so its absent fields keep their defaults.
      typename T::value_type element{};
      Decode(item, element);
      elements.push_back(std::move(element));
    }
    value = std::move(elements);
  } else if constexpr (std::is_floating_point_v<T>) {
    // nlohmann writes NaN and infinities as null; read null back as NaN.
    if (json.is_null()) {
      value = std::numeric_limits<T>::quiet_NaN();
    } else {
      json.get_to(value);
    }
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    DecodeInteger(json, value);
  } else {
    json.get_to(value);
  }
}

// Reads what can be read: true when value was taken (a record or list possibly in part), false
// when it was left as it was. Each part that could not be read adds "path: reason" to problems.
// A list element that cannot be read is left out of the list.
template <class T>
bool DecodeLenient(const Json& json, T& value, const std::string& path,
                   std::vector<std::string>& problems) {
  if constexpr (IsRuntimeOnly<T>::value) {
    return true;
  } else if constexpr (Record<T>) {
    if (!json.is_object()) {
      problems.push_back(path + ": type must be object, but is " + json.type_name());
      return false;
    }
    LenientFieldReader reader(json, path, problems);
    VisitFields(value, reader);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!json.is_array()) {
      problems.push_back(path + ": type must be array, but is " + json.type_name());
      return false;
    }
    T elements;
    std::size_t index = 0;
    for (const Json& item : json) {
      typename T::value_type element{};
      if (DecodeLenient(item, element, path + "[" + std::to_string(index) + "]", problems))
        elements.push_back(std::move(element));
      ++index;
    }
    value = std::move(elements);
    return true;
  } else {
    T decoded = value;
    try {
      Decode(json, decoded);
    } catch (const JsonError& error) {
      problems.push_back(path + ": " + error.what());
      return false;
    } catch (const nlohmann::json::exception& error) {
      problems.push_back(path + ": " + error.what());
      return false;
    }
    value = std::move(decoded);
    return true;
  }
}

std::string Dump(const Json& json);
Json Parse(std::string_view text);

// The addresses of a record's fields, in declaration order, for the copy below.
struct FieldAddresses {
  std::array<const void*, 64> at{};
  size_t count = 0;
  template <class V>
  void Field(const char*, const V& value) {
    at[count++] = &value;
  }
};

template <class T>
void CopyFields(const T& from, T& to);

// Copies each field from the one at the same place of the other record (same type).
struct FieldCopier {
  const FieldAddresses& from;
  size_t next = 0;
  template <class V>
  void Field(const char*, V& value) {
    CopyFields(*static_cast<const V*>(from.at[next++]), value);
  }
};

template <class T>
void CopyFields(const T& from, T& to) {
  if constexpr (Record<T>) {
    FieldAddresses addresses;
    VisitFields(from, addresses);
    FieldCopier copier{addresses};
    VisitFields(to, copier);
  } else if constexpr (IsVector<T>::value) {
    if constexpr (Record<typename T::value_type>) {
      to.resize(from.size());
      for (size_t i = 0; i < from.size(); ++i) CopyFields(from[i], to[i]);
    } else {
      to = from;
    }
  } else {
    to = from;
  }
}

}  // namespace json_detail

// Copies the declared fields of `from` into `to`, field by field (nested records and lists of
// records too), so `to` keeps its buffers: once they have grown, a copy allocates nothing. What
// is not declared (run-time hooks such as callbacks) keeps `to`'s values.
template <class T>
void CopyRecord(const T& from, T& to) {
  json_detail::CopyFields(from, to);
}

// The record as compact JSON text, fields in declaration order. Invalid UTF-8 in strings is
// replaced, never thrown.
template <class T>
std::string ToJson(const T& record) {
  return json_detail::Dump(json_detail::Encode(record));
}

// Reads text into record: fields absent from the text keep the record's value, unknown fields
// are ignored. Throws JsonError on malformed text or a wrong type, leaving record unchanged.
template <class T>
void FromJsonOverwrite(std::string_view text, T& record) {
  Json json = json_detail::Parse(text);
  T copy = record;
  try {
    json_detail::Decode(json, copy);
  } catch (const nlohmann::json::exception& error) {
    throw JsonError(error.what());
  }
  record = std::move(copy);
}

// A fresh record read from text: absent fields keep a fresh record's values.
template <class T>
T FromJson(std::string_view text) {
  T record{};
  FromJsonOverwrite(text, record);
  return record;
}

// Reads what can be read of text into record: a field of the wrong type keeps the record's
// value, a list element that cannot be read is left out, and the rest is read. Returns one
// "path: reason" line per part not read (empty: all of it was read). Throws JsonError, leaving
// record unchanged, when the text is malformed, too deep, or not an object.
template <class T>
std::vector<std::string> FromJsonLenient(std::string_view text, T& record) {
  static_assert(json_detail::Record<T>, "a stored record is an object of named fields");
  Json json = json_detail::Parse(text);
  if (!json.is_object()) json_detail::ThrowTypeMismatch("object", json);
  std::vector<std::string> problems;
  json_detail::DecodeLenient(json, record, "", problems);
  return problems;
}

// The same conversions on an already parsed value (for records inside larger documents).
template <class T>
Json ToJsonValue(const T& record) {
  return json_detail::Encode(record);
}
template <class T>
T FromJsonValue(const Json& json) {
  T record{};
  try {
    json_detail::Decode(json, record);
  } catch (const nlohmann::json::exception& error) {
    throw JsonError(error.what());
  }
  return record;
}

struct JsonCodec {
  template <class T>
  static std::string ToJson(const T& record) {
    return platform::ToJson(record);
  }
  template <class T>
  static T FromJson(std::string_view text) {
    return platform::FromJson<T>(text);
  }
};

}  // namespace platform

// Records and glm vectors also convert with nlohmann's own calls (json = record,
// json.get<Record>()), through the same encoding.
namespace nlohmann {
template <class T>
struct adl_serializer<T, std::enable_if_t<::platform::json_detail::Record<T> ||
                                          ::platform::json_detail::IsGlmVec<T>::value>> {
  template <class BasicJson>
  static void to_json(BasicJson& json, const T& value) {
    json = BasicJson(::platform::json_detail::Encode(value));
  }
  template <class BasicJson>
  static void from_json(const BasicJson& json, T& value) {
    if constexpr (std::is_same_v<BasicJson, ::platform::Json>) {
      ::platform::json_detail::Decode(json, value);
    } else {
      ::platform::json_detail::Decode(::platform::Json(json), value);
    }
  }
};
}  // namespace nlohmann
