#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Reading JSON texts that come from outside the process. The JSON library reads any depth
// without trouble, but copying, writing and comparing a value recurse once per level: a text
// nested some 80,000 levels deep would overflow the stack long after it was read.
namespace tavelin::bounded_json {

using Json = nlohmann::json;

struct BoundedValue {
  Json value;             // discarded when the text is not JSON, or holds too many values
  bool too_deep = false;  // what lay deeper than the bound was left out of `value`
  bool too_many = false;  // the text holds more values than the bound: reading stopped there
};

// Reads `text` without ever holding more than `max_depth` levels of arrays and objects: deeper
// parts are skipped as they are read, so the value stays small and every level above them,
// with the fields that follow them, is still there. A text of more than `max_values` values
// (each array, object, string, number, boolean and null counts, skipped ones too) is not read
// further: a short text of many empty values builds a value a hundred times its size.
BoundedValue parse_bounded(std::string_view text, std::size_t max_depth,
                           std::size_t max_values = static_cast<std::size_t>(-1));

// The scalar under `key` at the top level of the object `text`, without building anything else:
// for answering a request that is not read. Null when the text is not a JSON object or has no
// such scalar.
Json top_level_scalar(std::string_view text, std::string_view key);

// JavaScript strings may hold lone UTF-16 surrogates, which JSON.stringify writes as escapes
// such as "\ud800" and no UTF-8 reader accepts. Rewrites each such escape inside the strings of
// `text` as "\ufffd" (the same length, so nothing else moves); a well-formed pair stays.
void replace_lone_surrogates(std::string& text);

}  // namespace tavelin::bounded_json
