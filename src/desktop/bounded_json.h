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
  Json value;             // discarded when the text is not JSON
  bool too_deep = false;  // what lay deeper than the bound was left out of `value`
};

// Reads `text` without ever holding more than `max_depth` levels of arrays and objects: deeper
// parts are skipped as they are read, so the value stays small and every level above them,
// with the fields that follow them, is still there.
BoundedValue parse_bounded(std::string_view text, std::size_t max_depth);

// JavaScript strings may hold lone UTF-16 surrogates, which JSON.stringify writes as escapes
// such as "\ud800" and no UTF-8 reader accepts. Rewrites each such escape inside the strings of
// `text` as "\ufffd" (the same length, so nothing else moves); a well-formed pair stays.
void replace_lone_surrogates(std::string& text);

}  // namespace tavelin::bounded_json
