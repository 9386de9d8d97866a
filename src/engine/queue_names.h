#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavelin::engine {

// The names of the CUPS queues this user can print to, in the scheduler's order, as the
// scheduler gives them; an empty list when it has none, nothing when it cannot be asked.
// Instances (saved option sets of a queue) are not printers and are left out.
std::optional<std::vector<std::string>> queue_names();

}  // namespace tavelin::engine
