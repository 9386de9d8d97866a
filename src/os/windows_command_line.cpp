/*
 * Builds Windows command lines. Each argument is quoted only when it needs to be, and each run of
 * backslashes is rewritten according to what follows it.
 */
#include "os/windows_command_line.h"

namespace tavelin {

std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == '\\') {
      ++backslashes;
      ++i;
    }
    if (i == argument.size()) {
      // Before the closing quote every backslash is doubled, so that none escapes it.
      quoted.append(backslashes * 2, '\\');
      break;
    }
    // Before a quote the run is doubled and one more backslash escapes the quote itself, so `a\"b`
    // becomes `"a\\\"b"`.
    if (argument[i] == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      // Backslashes that come before neither a quote nor the end are read literally, so they stay
      // as they are.
      quoted.append(backslashes, '\\');
    }
    quoted.push_back(argument[i]);
  }
  quoted.push_back('"');
  return quoted;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line(1, '"');
  line.append(program).push_back('"');
  for (const auto& arg : args) line.append(1, ' ').append(quote_windows_argument(arg));
  return line;
}

}  // namespace tavelin
