// The pages' rights to "plugin:" commands: which window may call what, the refusal text, and the
// size of the table.
#include <gtest/gtest.h>

#include <string>

#include "config/command_grants.h"

namespace tavelin::testing {
namespace {

struct AccessCase {
  const char* window;
  const char* command;
  bool allowed;
};

void PrintTo(const AccessCase& c, std::ostream* out) {
  *out << c.window << " calls " << c.command;
}

class CommandAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(CommandAccess, AllowsOrRefusesWithTheAclText) {
  const auto& c = GetParam();
  const auto access = build_access_control();
  const auto status = check_command_access(access, c.window, c.command);
  if (c.allowed) {
    EXPECT_TRUE(status.has_value()) << status.error();
    return;
  }
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "Command " + std::string(c.command) + " not allowed by ACL");
}

INSTANTIATE_TEST_SUITE_P(
    WindowRights, CommandAccess,
    ::testing::Values(
        // Only the main page opens, shows and focuses the settings window.
        AccessCase{"main", "plugin:window|show", true},
        AccessCase{"settings", "plugin:window|show", false},
        AccessCase{"main", "plugin:window|set_focus", true},
        AccessCase{"settings", "plugin:window|set_focus", false},
        AccessCase{"main", "plugin:webview|create_webview_window", true},
        AccessCase{"settings", "plugin:webview|create_webview_window", false},
        // Only the settings page retitles itself and switches start with login.
        AccessCase{"settings", "plugin:window|set_title", true},
        AccessCase{"main", "plugin:window|set_title", false},
        AccessCase{"settings", "plugin:autostart|enable", true},
        AccessCase{"settings", "plugin:autostart|disable", true},
        AccessCase{"settings", "plugin:autostart|is_enabled", true},
        AccessCase{"main", "plugin:autostart|enable", false},
        AccessCase{"main", "plugin:autostart|disable", false},
        AccessCase{"main", "plugin:autostart|is_enabled", false},
        AccessCase{"main", "plugin:printer|print_pdf", true},
        AccessCase{"settings", "plugin:printer|print_pdf", false},
        // What both pages use, from the modules' default sets.
        AccessCase{"main", "plugin:event|listen", true},
        AccessCase{"settings", "plugin:event|unlisten", true},
        AccessCase{"settings", "plugin:event|emit", true},
        AccessCase{"main", "plugin:path|resolve_directory", true},
        AccessCase{"main", "plugin:path|join", true},
        AccessCase{"settings", "plugin:window|get_all_windows", true},
        AccessCase{"settings", "plugin:menu|set_as_help_menu_for_nsapp", true},
        AccessCase{"main", "plugin:tray|set_show_menu_on_left_click", true},
        // Nothing that changes a window beyond the three granted one by one.
        AccessCase{"main", "plugin:window|set_size", false},
        AccessCase{"settings", "plugin:window|set_size", false},
        AccessCase{"main", "plugin:window|hide", false},
        AccessCase{"settings", "plugin:window|hide", false},
        AccessCase{"main", "plugin:window|close", false},
        AccessCase{"settings", "plugin:window|close", false},
        // No page reaches the store, dialogs or notifications directly.
        AccessCase{"main", "plugin:store|get", false},
        AccessCase{"settings", "plugin:store|set", false},
        AccessCase{"main", "plugin:store|save", false},
        AccessCase{"settings", "plugin:store|load", false},
        AccessCase{"main", "plugin:dialog|message", false},
        AccessCase{"main", "plugin:notification|notify", false},
        // Exact, case-sensitive names; nothing else in the name is forgiven.
        AccessCase{"main", "plugin:window|Show", false},
        AccessCase{"main", "plugin:Window|show", false},
        AccessCase{"main", "plugin:window|show ", false},
        AccessCase{"main", "plugin:window|", false},
        AccessCase{"main", "plugin:", false},
        // Grants follow the label exactly; any other window holds none.
        AccessCase{"Main", "plugin:window|show", false},
        AccessCase{"other", "plugin:event|listen", false},
        AccessCase{"", "plugin:event|listen", false},
        // The program's own commands are not the table's to decide, in any window.
        AccessCase{"main", "list_printers", true},
        AccessCase{"settings", "list_printers", true},
        AccessCase{"settings", "update_scheduler_config", true},
        AccessCase{"other", "get_last_print_info", true},
        AccessCase{"main", "Plugin:window|close", true}));

TEST(CommandGrants, MainHolds101AndSettings92WithMainsGrantFirst) {
  const auto access = build_access_control();
  int main_count = 0;
  int settings_count = 0;
  for (const auto& [name, grants] : access.grants) {
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    ASSERT_FALSE(grants.empty()) << name;
    ASSERT_LE(grants.size(), 2u) << name;
    main_count += grants.front().window_label == "main";
    settings_count += grants.back().window_label == "settings";
    if (grants.size() == 2) {
      EXPECT_EQ(grants[0].window_label, "main") << name;
      EXPECT_EQ(grants[1].window_label, "settings") << name;
    }
  }
  EXPECT_EQ(main_count, 101);
  EXPECT_EQ(settings_count, 92);
  EXPECT_EQ(access.grants.size(), 105u);  // 88 shared, 13 main only, 4 settings only
  EXPECT_TRUE(access.denied.empty());
}

TEST(CommandGrants, ADenialOverridesAGrant) {
  auto access = build_access_control();
  access.denied["plugin:window|show"].push_back(CommandGrant{"main"});
  EXPECT_FALSE(check_command_access(access, "main", "plugin:window|show").has_value());
  access.denied["plugin:event|listen"].push_back(CommandGrant{"settings"});
  EXPECT_TRUE(check_command_access(access, "main", "plugin:event|listen").has_value());
  EXPECT_FALSE(check_command_access(access, "settings", "plugin:event|listen").has_value());
}

TEST(CommandGrants, UnknownCommandTextNamesTheFullCommand) {
  EXPECT_EQ(command_not_found_text("plugin:app|bundle_type"),
            "Command plugin:app|bundle_type not found");
}

}  // namespace
}  // namespace tavelin::testing
