/*
 * Recognises and splits module command names of the form plugin:<module>|<command>.
 */
#include "pages/plugin_name.h"

namespace tavelin {
namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}  // namespace

bool is_plugin_command(std::string_view name) { return name.starts_with(kPluginPrefix); }

std::optional<PluginCommandName> split_plugin_command(std::string_view name) {
  if (!is_plugin_command(name)) return std::nullopt;
  name.remove_prefix(kPluginPrefix.size());
  // Splits at the first bar, so "plugin:a|b|c" gives module "a" and command "b|c", while
  // "plugin:|x" fails the emptiness check.
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  PluginCommandName parts{name.substr(0, bar), name.substr(bar + 1)};
  if (parts.module.empty() || parts.command.empty()) return std::nullopt;
  return parts;
}

}  // namespace tavelin
