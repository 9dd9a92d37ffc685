// RemoteConfig: lookups with fallbacks, and the stand-in loader of "remote_config.json".
#include "publisher/remote_config.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/log.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace {

constexpr const char* kRemoteConfigFileName = "remote_config.json";
// A settings file is a few kilobytes; anything near this is not one, and is not read into memory.
constexpr std::uintmax_t kMaxRemoteConfigBytes = 8u << 20;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal digits with an optional leading sign; from_chars takes no '+', so it is skipped here.
std::optional<int> ParseInt(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+' && end - begin > 1 && IsDigit(begin[1])) ++begin;
  int value = 0;
  auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;  // also out of range
  return value;
}

std::optional<bool> ParseBool(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true" || lower == "1") return true;
  if (lower == "false" || lower == "0") return false;
  return std::nullopt;
}

// True when `text` is exactly [+-] (digits [. digits?] | . digits) ([eE] [+-] digits)?.
bool IsDecimalNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == n;
}

// The grammar is checked first, so strtod only converts; floating from_chars is missing from the
// web toolchain's libc++. strtod follows the C locale's decimal point, which is swapped in should a
// host program have changed it, so "0.02" reads the same everywhere.
std::optional<float> ParseFloat(const std::string& text) {
  if (!IsDecimalNumber(text)) return std::nullopt;
  std::string local = text;
  const char point = *std::localeconv()->decimal_point;
  if (point != '.') {
    for (char& c : local) {
      if (c == '.') c = point;
    }
  }
  errno = 0;
  char* stop = nullptr;
  const double value = std::strtod(local.c_str(), &stop);
  if (stop != local.c_str() + local.size()) return std::nullopt;
  // Overflow reads as unparsable; underflow to zero or a subnormal is a fine small number.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return static_cast<float>(value);
}

// Only records the parser's message (line, column, what was expected); it builds nothing.
class ErrorCatcher : public nlohmann::json::json_sax_t {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    message = error.what();
    return false;
  }
  std::string message = "malformed JSON";
};

std::string ParseErrorText(const std::string& text) {
  ErrorCatcher catcher;
  nlohmann::json::sax_parse(text, &catcher);
  return catcher.message;
}

// A JSON value as the configuration holds it: strings as they are, null as null, anything else as
// its compact JSON text.
std::optional<std::string> HeldText(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// Parses the file's text, leaving out each top-level member whose value nests deeper than
// platform::kMaxJsonDepth (its key goes into tooDeep): the parser keeps its levels on the heap,
// but dumping such a value would recurse once a level. Discarded when the text is malformed.
nlohmann::json ParseKeepingShallowMembers(const std::string& text, std::set<std::string>& tooDeep) {
  std::string member;
  // depth counts the containers around the event: the top object's members are at depth 1, and
  // a container that starts at depth d is nested d + 1 levels deep.
  auto keepShallow = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::key && depth == 1) member = parsed.get<std::string>();
    if ((event == Event::object_start || event == Event::array_start) &&
        depth >= platform::kMaxJsonDepth) {
      tooDeep.insert(member);
      return false;
    }
    return true;
  };
  nlohmann::json root = nlohmann::json::parse(text, keepShallow, false);
  if (!root.is_discarded() && root.is_object())
    for (const std::string& key : tooDeep) root.erase(key);
  return root;
}

}  // namespace

RemoteConfig::RemoteConfig() {
  Reload();
}

RemoteConfig& RemoteConfig::GetInstance() {
  static RemoteConfig instance;
  return instance;
}

std::string RemoteConfig::FilePath() {
  return platform::DataFolder() + "/" + kRemoteConfigFileName;
}

const std::string* RemoteConfig::FindText(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end() || !found->second) return nullptr;
  return &*found->second;
}

bool RemoteConfig::Has(const std::string& key) const {
  return values_.count(key) > 0;
}

std::string RemoteConfig::Get(const std::string& key, const std::string& def) const {
  const std::string* text = FindText(key);
  return text ? *text : def;
}

int RemoteConfig::GetInt(const std::string& key, int def) const {
  const std::string* text = FindText(key);
  if (!text) return def;
  return ParseInt(*text).value_or(def);
}

bool RemoteConfig::GetBool(const std::string& key, bool def) const {
  const std::string* text = FindText(key);
  if (!text) return def;
  return ParseBool(*text).value_or(def);
}

float RemoteConfig::GetFloat(const std::string& key, float def) const {
  const std::string* text = FindText(key);
  if (!text) return def;
  return ParseFloat(*text).value_or(def);
}

void RemoteConfig::Reload() {
  values_.clear();
  const std::string path = FilePath();
  if (!platform::files::Exists(path)) return;
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size > kMaxRemoteConfigBytes) {
    platform::LogError("Remote config: " + path + " holds " + std::to_string(size) +
                       " bytes, more than a settings file can; it is not read");
    return;
  }
  std::optional<std::string> text = platform::files::ReadAllText(path);
  if (!text) {
    platform::LogError("Remote config: cannot read " + path);
    return;
  }
  // Parsed without exceptions, so a bad file costs one error line and nothing else.
  std::set<std::string> tooDeep;
  nlohmann::json root = ParseKeepingShallowMembers(*text, tooDeep);
  if (root.is_discarded()) {
    const std::string reason = ParseErrorText(*text);
    platform::LogError("Remote config: cannot parse " + path + ": " + reason);
    return;
  }
  if (!root.is_object()) {
    platform::LogError("Remote config: " + path + " is not a JSON object but " +
                       std::string(root.type_name()));
    return;
  }
  for (const std::string& key : tooDeep) {
    platform::LogError("Remote config: \"" + key + "\" in " + path + " is nested deeper than " +
                       std::to_string(platform::kMaxJsonDepth) +
                       " levels of arrays and objects; it is left out, its default holds");
  }
  for (auto it = root.begin(); it != root.end(); ++it) values_[it.key()] = HeldText(it.value());
  platform::LogInfo("Remote config: " + std::to_string(values_.size()) + " settings from " + path);
}

void RemoteConfig::SetForTesting(const std::string& key, std::optional<std::string> value) {
  values_[key] = std::move(value);
}

void RemoteConfig::ClearForTesting() {
  values_.clear();
}
