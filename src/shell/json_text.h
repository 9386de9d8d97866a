#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tavelin {

using Json = nlohmann::json;

// Writers that never throw on text from outside: bytes that are not UTF-8 come out as U+FFFD.
std::string dump_compact(const Json& value);
std::string dump_pretty(const Json& value);  // two-space indentation, keys sorted

}  // namespace tavelin

namespace tavelin {

// What a JSON reader found where it wanted another type, worded as its errors say it: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
// A string is quoted and escaped as in JSON; numbers are written as JSON writes them.
std::string describe_json_value(const Json& value);

// The reader's error for a value of the wrong type: "invalid type: <found>, expected <wanted>".
std::string invalid_type_text(const Json& found, std::string_view wanted);

}  // namespace tavelin
