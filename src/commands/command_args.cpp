/*
 * Reads typed arguments of one command out of a page's payload. Every reader goes through lookup,
 * which rejects a bytes payload outright and otherwise finds the key in the JSON object. A JSON
 * payload that is not an object behaves as if every key were absent. Each reader then checks the
 * JSON type and wraps any failure in the shared rejection text naming the key and the command.
 */
#include "commands/command_args.h"

#include <limits>
#include <type_traits>

namespace tavelin {

Result<const Json*> CommandArgs::lookup(std::string_view key, bool required) const {
  // The bytes check comes first, so even an optional key fails on a bytes payload.
  if (std::holds_alternative<InvokeBytes>(payload_)) {
    return failure(rejection(key, "command " + std::string(command_) +
                                      " expected a value for key " + std::string(key) +
                                      " but the IPC call used a bytes payload"));
  }
  const Json& object = std::get<Json>(payload_);
  // A payload that is not an object uses its own end(), so an array payload gives "missing
  // required key" rather than a type error.
  const auto found = object.is_object() ? object.find(key) : object.end();
  if (found != object.end()) return &*found;
  // An absent optional key gives a null pointer, which optional_value turns into JSON null.
  if (!required) return nullptr;
  return failure(rejection(
      key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

Result<const Json*> CommandArgs::value(std::string_view key) const {
  return lookup(key, /*required=*/true);
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto found = value(key);
  if (!found) return failure(found.error());
  const Json& json = **found;
  if (!json.is_string()) return failure(rejection(key, invalid_type_text(json, "a string")));
  return json.get<std::string>();
}

template <class Element>
Result<std::vector<Element>> CommandArgs::sequence(std::string_view key,
                                                   std::string_view element_kind) const {
  auto found = value(key);
  if (!found) return failure(found.error());
  const Json& json = **found;
  if (!json.is_array()) return failure(rejection(key, invalid_type_text(json, "a sequence")));
  std::vector<Element> elements;
  for (const Json& element : json) {
    // element_kind only words the error; Element chooses the check, booleans for bool and strings
    // otherwise. The first mismatched element rejects the whole array, so [true, "x"] read as
    // flags fails on "x".
    const bool fits = std::is_same_v<Element, bool> ? element.is_boolean() : element.is_string();
    if (!fits) return failure(rejection(key, invalid_type_text(element, element_kind)));
    elements.push_back(element.get<Element>());
  }
  return elements;
}

Result<std::vector<bool>> CommandArgs::flags(std::string_view key) const {
  return sequence<bool>(key, "a boolean");
}

Result<std::vector<std::string>> CommandArgs::texts(std::string_view key) const {
  return sequence<std::string>(key, "a string");
}

Result<std::uint32_t> CommandArgs::u32(std::string_view key) const {
  auto found = value(key);
  if (!found) return failure(found.error());
  const Json& json = **found;
  if (json.is_number_integer()) {
    // For example, 4294967296 and -1 are whole numbers that do not fit, so they get "invalid
    // value". 3.0 is a float, not an integer, so it gets an invalid type text.
    const bool fits =
        json.is_number_unsigned()
            ? json.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
            : json.get<std::int64_t>() >= 0 &&
                  json.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (fits) return json.get<std::uint32_t>();
    // A whole number out of range is a wrong value, not a wrong type.
    return failure(
        rejection(key, "invalid value: " + describe_json_value(json) + ", expected u32"));
  }
  return failure(rejection(key, invalid_type_text(json, "u32")));
}

Result<const Json*> CommandArgs::map(std::string_view key) const {
  auto found = value(key);
  if (!found) return failure(found.error());
  if (!(*found)->is_object()) return failure(rejection(key, invalid_type_text(**found, "a map")));
  // The pointer points into the payload, which this object only refers to, so the payload must
  // outlive its use.
  return *found;
}

Result<Json> CommandArgs::optional_value(std::string_view key) const {
  auto found = lookup(key, /*required=*/false);
  if (!found) return failure(found.error());
  // Copies the found value, so the result does not depend on the payload's lifetime.
  return *found ? **found : Json(nullptr);
}

std::string CommandArgs::rejection(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
         "`: " + std::string(reason);
}

}  // namespace tavelin
