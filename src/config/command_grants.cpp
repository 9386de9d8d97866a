/*
 * Builds and checks the windows' rights to "plugin:" commands. Each allowed command is stored
 * under its full name, "plugin:<module>|<command>", with one grant per window label.
 * build_access_control fills the table for "main" and "settings" from fixed module lists.
 * check_command_access lets any command without the prefix through, and lets a prefixed one
 * through only when its window is granted and not denied.
 */
#include "config/command_grants.h"

#include <initializer_list>

namespace tavelin {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// The commands of one module that one permission set or single permission allows.
struct ModuleCommands {
  std::string_view module;
  std::initializer_list<std::string_view> commands;
};

// The default sets of the shell's nine core modules, which both windows hold. Of the window
// module they allow only queries: showing, focusing and retitling are granted one by one below.
const std::initializer_list<ModuleCommands> kCoreDefault = {
    {"path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"window",
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
      "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
      "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
      "cursor_position", "theme", "is_always_on_top", "internal_toggle_maximize"}},
    {"webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"app",
     {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
      "remove_listener"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"resources", {"close"}},
    {"menu",
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
      "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
      "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
};

// Printing, building webview windows, and showing or focusing a window are granted to "main" only.
const std::initializer_list<ModuleCommands> kMainOnly = {
    {"printer",
     {"get_jobs", "get_printers", "get_printers_by_name", "pause_job", "ping", "print_html",
      "print_pdf", "remove_job", "restart_job", "resume_job"}},
    {"webview", {"create_webview_window"}},
    {"window", {"show", "set_focus"}},
};

// Autostart and retitling are granted to "settings" only.
const std::initializer_list<ModuleCommands> kSettingsOnly = {
    {"autostart", {"enable", "disable", "is_enabled"}},
    {"window", {"set_title"}},
};

std::string full_name(std::string_view module, std::string_view command) {
  std::string name(kPluginPrefix);
  // For example, ("window", "show") becomes "plugin:window|show".
  name.append(module).append("|").append(command);
  return name;
}

void grant(GrantTable& table, std::string_view window_label,
           std::initializer_list<ModuleCommands> sets) {
  for (const auto& set : sets) {
    for (const auto command : set.commands) {
      // operator[] creates the entry on its first grant. A command listed twice for one window
      // would get two equal grants, which changes nothing, since grants_window stops at the first
      // match.
      table[full_name(set.module, command)].push_back(CommandGrant{std::string(window_label)});
    }
  }
}

bool grants_window(const GrantTable& table, std::string_view command,
                   std::string_view window_label) {
  const auto entry = table.find(command);
  // A command with no entry grants no window.
  if (entry == table.end()) return false;
  for (const auto& g : entry->second) {
    if (g.window_label == window_label) return true;
  }
  return false;
}

}  // namespace

AccessControl build_access_control() {
  AccessControl access;
  // Grants of "main" come before those of "settings" in every entry.
  grant(access.grants, "main", kCoreDefault);
  grant(access.grants, "main", kMainOnly);
  grant(access.grants, "settings", kCoreDefault);
  grant(access.grants, "settings", kSettingsOnly);
  return access;
}

Status check_command_access(const AccessControl& access, std::string_view window_label,
                            std::string_view command) {
  // Commands without the prefix are not checked here and always pass, such as the application's
  // own "print_pdf_async".
  if (!command.starts_with(kPluginPrefix)) return {};
  // A denial wins over a grant. A command granted only to "settings", such as
  // "plugin:autostart|enable", fails for "main".
  if (!grants_window(access.denied, command, window_label) &&
      grants_window(access.grants, command, window_label)) {
    return {};
  }
  return failure("Command " + std::string(command) + " not allowed by ACL");
}

std::string command_not_found_text(std::string_view command) {
  // Shares the "Command <name>" opening with the access failure above.
  return "Command " + std::string(command) + " not found";
}

}  // namespace tavelin
