// Start with login on Linux: the XDG autostart entry, its Exec quoting and where it goes.
#include <gtest/gtest.h>

#include "helpers/files.h"
#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "shell/desktop_entry.h"
#include "shell/startup_approval.h"
#include "shell/xdg_autostart.h"

namespace tavelin::testing {
namespace {

TEST(DesktopEntry, ExecQuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    const char* exec;
  };
  const Case cases[] = {
      {"plain", {"/opt/tavelin/tavelin", "--minimized"}, "/opt/tavelin/tavelin --minimized"},
      {"blank", {"/opt/My Apps/tavelin", "--minimized"}, R"("/opt/My Apps/tavelin" --minimized)"},
      {"dollar and quote", {"/a$b\"c"}, R"("/a\\$b\\"c")"},
      {"backslash", {"/a\\b"}, R"("/a\\\\b")"},
      {"backtick", {"/a`b"}, R"("/a\\`b")"},
      {"percent", {"/100%/x"}, "/100%%/x"},
      {"quoted percent", {"/a b/100%"}, R"("/a b/100%%")"},
      {"line break", {"/a\nb"}, R"("/a\nb")"},
      {"other reserved", {"/a'b;c&d|e<f>g~h*i?j#k(l)m"}, R"("/a'b;c&d|e<f>g~h*i?j#k(l)m")"},
      {"empty argument", {"/x", ""}, R"(/x "")"},
      {"non-ASCII", {"/opt/塔维灵/tavelin"}, "/opt/塔维灵/tavelin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktop_exec_value(c.command), c.exec);
  }
  // Invalid UTF-8, here a lone 0xFF byte, makes the call fail instead of yielding an Exec value.
  EXPECT_FALSE(desktop_exec_value({"/opt/\xff/tavelin"}));
}

// Hidden counts only as the key Hidden with the value exactly "true" inside the [Desktop Entry]
// group. Blanks around "=" and CRLF endings are tolerated, but a differently cased value, another
// key, another group or a comment line does not count.
TEST(DesktopEntry, HiddenOnlyInTheEntryGroup) {
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nExec=x\n", false},
      {"[Desktop Entry]\nHidden=true\n", true},
      {"[Desktop Entry]\r\nHidden = true\r\n", true},
      {"[Desktop Entry]\nHidden=false\n", false},
      {"[Desktop Entry]\nHidden=True\n", false},
      {"[Desktop Entry]\nX-Hidden=true\n", false},
      {"[Desktop Action x]\nHidden=true\n", false},
      {"# Hidden=true\n[Desktop Entry]\n", false},
  };
  for (const auto& [text, hidden] : cases) EXPECT_EQ(desktop_entry_is_hidden(text), hidden) << text;
}

// Each test uses an autostart folder two levels under a fresh temporary folder, not created
// beforehand. The executable path has a blank, so its Exec value gets quoted.
class XdgAutostartTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return temp_.path() / "config" / "autostart"; }
  std::filesystem::path entry() const { return folder() / "Tavelin.desktop"; }

  TempDir temp_;
  // The first argument is the name, the arguments and the executable; the second is the folder, or
  // a failure in its place, as FailuresAreErrorTexts uses.
  XdgAutostart autostart_{{"Tavelin", {"--minimized"}, "/opt/My Apps/tavelin"}, folder()};
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
  EXPECT_EQ(autostart_.is_enabled(), false);
  // Disabling when no entry exists still succeeds.
  EXPECT_TRUE(autostart_.disable());  // already off

  ASSERT_TRUE(autostart_.enable());
  EXPECT_EQ(read_text_file(entry()),
            "[Desktop Entry]\nType=Application\nName=Tavelin\n"
            "Exec=\"/opt/My Apps/tavelin\" --minimized\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(autostart_.is_enabled(), true);
  // Enabling again rewrites the same file, so the folder still holds exactly one entry and no
  // temporary file.
  ASSERT_TRUE(autostart_.enable());  // again: the same entry
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);

  ASSERT_TRUE(autostart_.disable());
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(autostart_.is_enabled(), false);
}

TEST_F(XdgAutostartTest, AHiddenEntryIsOffUntilEnabledAgain) {
  // An existing entry with Hidden=true reads as off, and enable replaces it with the program's own
  // entry.
  write_text_file(entry(), "[Desktop Entry]\nExec=other\nHidden=true\n");
  EXPECT_EQ(autostart_.is_enabled(), false);
  ASSERT_TRUE(autostart_.enable());
  EXPECT_EQ(autostart_.is_enabled(), true);
}

TEST_F(XdgAutostartTest, FailuresAreErrorTexts) {
  // A file where the "config" folder should be makes creating the autostart folder fail, and the
  // error text carries the OS error code 20.
  write_text_file(temp_.path() / "config", "a file where the folder should be");
  const auto enabled = autostart_.enable();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find("(os error 20)"), std::string::npos) << enabled.error();

  // When the folder itself is a failure, enable and is_enabled return that same failure unchanged.
  XdgAutostart nowhere({"Tavelin", {}, "/x"}, failure("neither XDG_CONFIG_HOME nor HOME is set"));
  EXPECT_EQ(nowhere.enable(), failure("neither XDG_CONFIG_HOME nor HOME is set"));
  EXPECT_EQ(nowhere.is_enabled(), failure("neither XDG_CONFIG_HOME nor HOME is set"));
}

// XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME/.config is used, and with
// neither set there is no folder at all.
TEST(XdgAutostartFolder, FromTheEnvironment) {
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", "/cfg");
  env.set("HOME", "/home/u");
  EXPECT_EQ(xdg_autostart_folder(), std::filesystem::path("/cfg/autostart"));
  env.set("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
  EXPECT_EQ(xdg_autostart_folder(), std::filesystem::path("/home/u/.config/autostart"));
  // nullptr unsets the variable; ScopedEnv restores the environment when it goes out of scope.
  env.set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(xdg_autostart_folder(), std::filesystem::path("/home/u/.config/autostart"));
  env.set("HOME", nullptr);
  EXPECT_FALSE(xdg_autostart_folder());
}

TEST(XdgAutostartFolder, ThePlatformPlugInWritesUnderXdgConfigHome) {
  TempDir config;
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", config.path().c_str());
  // The plug-in finds its folder from the environment; this executable path has no blank, so Exec
  // stays unquoted.
  const auto plugin = make_autostart_plugin({"Tavelin", {"--minimized"}, "/usr/bin/tavelin"});
  ASSERT_TRUE(plugin->enable());
  EXPECT_EQ(read_text_file(config.path() / "autostart" / "Tavelin.desktop"),
            "[Desktop Entry]\nType=Application\nName=Tavelin\n"
            "Exec=/usr/bin/tavelin --minimized\nX-GNOME-Autostart-enabled=true\n");
  ASSERT_TRUE(plugin->disable());
  EXPECT_EQ(plugin->is_enabled(), false);
}

TEST(StartupApproval, EvenFirstByteAllows) {
  using Bytes = std::vector<std::uint8_t>;
  // By these cases only the first byte decides: empty data allows, an even first byte allows and
  // an odd one refuses, whatever follows.
  EXPECT_TRUE(startup_approval_allows(Bytes{}));
  EXPECT_TRUE(startup_approval_allows(Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(startup_approval_allows(Bytes{6, 0, 0, 0, 0x1f, 0x2e, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(startup_approval_allows(Bytes{3, 0, 0, 0, 0x1f, 0x2e, 0x41, 0x9c, 1, 2, 3, 4}));
  EXPECT_FALSE(startup_approval_allows(Bytes{1}));
  // The value the program writes to allow start with login must pass its own check and is 12 bytes
  // long.
  EXPECT_TRUE(startup_approval_allows(startup_approval_allowed_value()));
  EXPECT_EQ(startup_approval_allowed_value().size(), 12u);
}

}  // namespace
}  // namespace tavelin::testing
