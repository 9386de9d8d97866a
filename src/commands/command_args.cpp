#include "commands/command_args.h"

namespace tavelin {

Result<const Json*> CommandArgs::value(std::string_view key) const {
  if (std::holds_alternative<InvokeBytes>(payload_)) {
    return failure(rejection(key, "command " + std::string(command_) +
                                      " expected a value for key " + std::string(key) +
                                      " but the IPC call used a bytes payload"));
  }
  const Json& object = std::get<Json>(payload_);
  const auto found = object.is_object() ? object.find(key) : object.end();
  if (found == object.end()) {
    return failure(rejection(key, "command " + std::string(command_) + " missing required key " +
                                      std::string(key)));
  }
  return &*found;
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto found = value(key);
  if (!found) return failure(found.error());
  const Json& json = **found;
  if (!json.is_string()) return failure(rejection(key, invalid_type_text(json, "a string")));
  return json.get<std::string>();
}

Result<std::vector<bool>> CommandArgs::flags(std::string_view key) const {
  auto found = value(key);
  if (!found) return failure(found.error());
  const Json& json = **found;
  if (!json.is_array()) return failure(rejection(key, invalid_type_text(json, "a sequence")));
  std::vector<bool> flags;
  for (const Json& element : json) {
    if (!element.is_boolean()) {
      return failure(rejection(key, invalid_type_text(element, "a boolean")));
    }
    flags.push_back(element.get<bool>());
  }
  return flags;
}

std::string CommandArgs::rejection(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
         "`: " + std::string(reason);
}

}  // namespace tavelin
