#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The value of a desktop entry's Exec key that runs `program` with `args`: each argument quoted
// when it holds a reserved character, "%" doubled, and the result escaped as a string value so
// that it stays on one line. Fails for a text that is not UTF-8, which an entry cannot hold.
Result<std::string> desktop_exec_value(const std::vector<std::string>& command);

// A whole application entry of `name` that runs `exec_value`.
std::string desktop_entry_text(std::string_view name, std::string_view exec_value);

// Whether an entry's text says Hidden=true in its "Desktop Entry" group, which switches it off.
bool desktop_entry_is_hidden(std::string_view text);

}  // namespace tavelin
