#pragma once

#include <optional>
#include <string_view>

namespace tavelin {

// A page command of a shell module: "plugin:<module>|<command>".
struct PluginCommandName {
  std::string_view module;
  std::string_view command;

  bool operator==(const PluginCommandName&) const = default;
};

// Whether a page's command name is addressed to a module rather than to the program's own
// command handler.
bool is_plugin_command(std::string_view name);

// The module and command of a module command name; none when the name is not one or is
// malformed (no "|", or an empty module or command). The parts view into `name`.
std::optional<PluginCommandName> split_plugin_command(std::string_view name);

}  // namespace tavelin
