/*
 * Builds and reads desktop entry text for start-with-login. An Exec value is built in two layers:
 * each argument is quoted for the Exec key, then the joined line is escaped as a string value. The
 * hidden check scans the text line by line and keeps track of the current group.
 */
#include "shell/desktop_entry.h"

#include "os/utf8.h"

namespace tavelin {
namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";

// Quoting of one Exec argument; inside quotes, four characters need a backslash.
std::string quote_argument(std::string_view argument) {
  // An empty argument is never plain, so it comes out as a pair of quotes.
  const bool plain = !argument.empty() && argument.find_first_of(kReserved) == std::string::npos;
  std::string quoted = plain ? "" : "\"";
  for (const char c : argument) {
    if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
    // Example: the argument a b$ is quoted as "a b\$", and escape_string_value then doubles that
    // backslash.
    if (c == '%') quoted += '%';  // a lone "%" would start a field code
  }
  if (!plain) quoted += '"';
  return quoted;
}

// The general escaping of string values, applied on top of the Exec quoting.
std::string escape_string_value(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // A trailing carriage return is dropped as well, so lines ending in CR LF compare the same as
  // plain ones.
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

Result<std::string> desktop_exec_value(const std::vector<std::string>& command) {
  std::string line;
  for (const auto& argument : command) {
    // The error shows the repaired text, because the original bytes cannot be printed as UTF-8.
    if (to_valid_utf8(argument) != argument) {
      return failure("cannot start " + to_valid_utf8(argument) +
                     " from a desktop entry: it is not valid UTF-8");
    }
    if (!line.empty()) line += ' ';
    line += quote_argument(argument);
  }
  return escape_string_value(line);
}

std::string desktop_entry_text(std::string_view name, std::string_view exec_value) {
  return "[Desktop Entry]\nType=Application\nName=" + std::string(name) +
         "\nExec=" + std::string(exec_value) + "\nX-GNOME-Autostart-enabled=true\n";
}

bool desktop_entry_is_hidden(std::string_view text) {
  bool in_entry_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with('[')) {
      in_entry_group = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_entry_group || equals == std::string_view::npos) continue;
    // Key and value are compared after trimming, so "Hidden = true" counts, while "True" or "1"
    // does not.
    if (trim(line.substr(0, equals)) == "Hidden" && trim(line.substr(equals + 1)) == "true") {
      return true;
    }
  }
  return false;
}

}  // namespace tavelin
