/*
 * Turns Json into text without throwing, and words a found value for reader type errors.
 */
#include "shell/json_text.h"

namespace tavelin {

std::string dump_compact(const Json& value) {
  // Indent -1 writes a single line; error_handler_t::replace puts U+FFFD for bytes that are not
  // UTF-8 instead of throwing, and ensure_ascii false keeps other characters as they are.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavelin

namespace tavelin {

// Numbers and strings go through dump_compact, so a value of 1.5 reads "floating point `1.5`" and
// the string x reads "string \"x\"".
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + dump_compact(value) + "`";
    case Json::value_t::number_float:
      return "floating point `" + dump_compact(value) + "`";
    case Json::value_t::string:
      // Written as a JSON string, so that quotes and line breaks in it stay unambiguous.
      return "string " + dump_compact(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    // The remaining value types, binary and discarded, are both worded "bytes".
    default:
      return "bytes";
  }
}

std::string invalid_type_text(const Json& found, std::string_view wanted) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(wanted);
}

}  // namespace tavelin
