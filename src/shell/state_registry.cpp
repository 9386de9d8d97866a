/*
 * Keeps one shared value per type under a mutex. put and find are keyed by std::type_index, and
 * the name only labels the fatal messages.
 */
#include "shell/state_registry.h"

#include <string>

#include "os/fatal.h"

namespace tavelin {

void StateRegistry::put(std::type_index type, std::shared_ptr<void> value, std::string_view name) {
  std::lock_guard lock(mutex_);
  // A second put for the same type ends the program instead of replacing the first value.
  if (!values_.emplace(type, std::move(value)).second) {
    fatal("state for type " + std::string(name) + " is already managed");
  }
}

std::shared_ptr<void> StateRegistry::find(std::type_index type, std::string_view name,
                                          bool required) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(type);
  if (found != values_.end()) return found->second;
  // Only a required lookup ends the program; otherwise a type with no value gives null.
  if (required) fatal("state for type " + std::string(name) + " is not managed");
  return nullptr;
}

}  // namespace tavelin
