#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// One argument quoted so that a Windows program's start-up code (CommandLineToArgvW and the C
// runtime agree on this) reads it back whole and unchanged: spaces, tabs and quotes inside it,
// backslashes before a quote or at its end, and the empty argument.
std::string quote_windows_argument(std::string_view argument);

// The whole command line: the program's path in quotes (the first token is read up to the next
// quote, without escapes), then each argument quoted as above, separated by single blanks.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace tavelin
