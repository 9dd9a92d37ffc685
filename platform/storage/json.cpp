// Out-of-line helpers of the JSON codec: float text, error messages, parse and dump.
#include "platform/storage/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform::json_detail {

double FloatForJson(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char text[32];
  // The fewest significant digits that read back as the same float (9 always do).
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return std::strtod(text, nullptr);
}

void ThrowTypeMismatch(const char* expected, const Json& value) {
  // Worded as nlohmann words its own type errors, so callers see one style of message.
  throw JsonError(std::string("[json.exception.type_error.302] type must be ") + expected +
                  ", but is " + value.type_name());
}

void ThrowOutOfRange(const Json& value) {
  throw JsonError("[json.exception.out_of_range.406] number out of range for its field: " +
                  value.dump());
}

std::string Dump(const Json& json) {
  try {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& error) {
    throw JsonError(error.what());
  }
}

Json Parse(std::string_view text) {
  return ParseJson(text);
}

}  // namespace platform::json_detail

namespace platform {

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Json ParseJson(std::string_view text) {
  // Measured first: the parser itself keeps its levels on the heap, but what is done with a
  // deep value afterwards (dump, copy, compare) recurses.
  if (JsonNestingDepth(text) > kMaxJsonDepth) {
    throw JsonError("the JSON text is nested deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels of arrays and objects");
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    throw JsonError(error.what());
  }
}

}  // namespace platform
