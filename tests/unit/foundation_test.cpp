// The small pieces every other part stands on: the managed-state registry, UTF-8 cleaning and
// the tooltip's character budget.
#include <gtest/gtest.h>


#include "app/tray_tooltip.h"
#include "base/tooltip_refresh.h"
#include "fakes/fake_shell.h"
#include "helpers/files.h"
#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "printer/print_job.h"
#include "scheduler/schedule_control.h"
#include "scheduler/scheduler_state.h"
#include "os/paths.h"
#include "os/utf8.h"
#include "shell/state_registry.h"

namespace tavelin::testing {
namespace {

// Two unrelated types. The registry keys values by type, so Other stays absent after a Counter is
// managed.
struct Counter {
  int value = 0;
};
struct Other {};

// manage keeps the shared_ptr it is given, so get returns the same object and a change made
// through the registry shows in the caller's counter. try_get gives null for an unmanaged type
// instead of failing.
TEST(StateRegistry, OneValuePerTypeReachedByType) {
  StateRegistry registry;
  EXPECT_EQ(registry.try_get<Counter>(), nullptr);
  auto counter = std::make_shared<Counter>();
  registry.manage(counter);
  registry.get<Counter>()->value = 7;
  EXPECT_EQ(counter->value, 7);
  EXPECT_EQ(registry.try_get<Other>(), nullptr);
}

// EXPECT_EXIT runs each statement in a child process. A second manage of one type and a get of an
// unmanaged type both end the program with code 101 and the given text.
TEST(StateRegistryDeathTest, SecondRegistrationAndMissingValueAreFatal) {
  StateRegistry registry;
  registry.manage(std::make_shared<Counter>());
  EXPECT_EXIT(registry.manage(std::make_shared<Counter>()), ::testing::ExitedWithCode(101),
              "already managed");
  EXPECT_EXIT(registry.get<Other>(), ::testing::ExitedWithCode(101), "not managed");
}

// Before manage_tray_tooltip_refresh, a refresh makes no tooltip call on the shell. Afterwards one
// refresh makes exactly one call, carrying the title and status lines and no next-run line, since
// nothing is stored.
TEST(TooltipRefresh, ReachesTheTrayOnceRegisteredAndNothingBefore) {
  TempDir temp;
  FakeShell shell(temp.path() / "data");
  refresh_tray_tooltip(shell);
  EXPECT_TRUE(shell.calls_of("tooltip").empty());

  manage_tray_tooltip_refresh(shell);
  manage_tray_tooltip_refresh(shell);  // start-up may ask twice; one refresh stays
  refresh_tray_tooltip(shell);
  EXPECT_EQ(shell.calls_of("tooltip"),
            (std::vector<ShellCall>{{"tooltip", "塔维灵\r\n定时: 未知", "", nullptr}}));
}

#ifndef _WIN32  // POSIX-only fixtures below: a shell-script engine, the XDG folder rules.
// A watcher or scheduler that cannot run would leave a started print unreported or a schedule
// silently dead: the program ends instead.
TEST(SpawnThreadDeathTest, AThreadTheSystemRefusesEndsTheProgram) {
  TempDir temp;
  ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp.path().c_str());
  // Matches the Linux runtime candidate, XDG_RUNTIME_DIR/tavelin/sm.exe, given owner-only rights,
  // so the print's failure comes from the refused thread named in the expected message.
  write_text_file(temp.path() / "tavelin" / "sm.exe", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(temp.path() / "tavelin" / "sm.exe", std::filesystem::perms::owner_all);

  FakeShell shell(temp.path() / "data");
  restore_scheduler(shell);  // nothing stored: no thread yet
  // From here on the fake shell refuses to create threads.
  shell.refuse_threads = true;
  // The cast discards the call's result, which is never reached because the child process has to
  // exit.
  EXPECT_EXIT((void)print_pdf_async(shell, "/nowhere.pdf", "Office"),
              ::testing::ExitedWithCode(101), "failed to spawn thread print-watcher");
  EXPECT_EXIT((void)start_scheduler(shell, "Office", "a.pdf", "10:00", {true}),
              ::testing::ExitedWithCode(101), "failed to spawn thread scheduler");
}

// An empty XDG_DATA_HOME counts as unset and falls back to HOME/.local/share. With neither
// variable set there is no folder.
TEST(UserDataFolder, FollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data/com.morvek.tavelin"},
      {"", "/home/u", "/home/u/.local/share/com.morvek.tavelin"},
      {nullptr, "/home/u", "/home/u/.local/share/com.morvek.tavelin"},
      {nullptr, nullptr, std::nullopt},
  };
  // ScopedEnv is declared inside the loop, so each row starts from its own settings.
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    const auto folder = user_data_folder();
    EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.expected);
  }
}
#endif

// Each byte of a bad sequence becomes its own U+FFFD (bytes EF BF BD): the overlong form gives
// two, the surrogate three, the form above U+10FFFF four. A cut-short lead byte gives one, and an
// embedded NUL is kept as a valid character.
TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"中文 😀", "中文 😀"},
      {"a\xff" "b", "a" + r + "b"},
      {"\xC3", r},                      // cut short
      {"\xC0\xAF", r + r},              // overlong
      {"\xED\xA0\x80", r + r + r},      // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
}

// The tooltip holds at most 63 code points. The title (7) and status (14) plus two CRLF pairs (4)
// make a prefix of 25, leaving 38. So 38 x fit and 39 y are cut to 38, and 37 z plus two emoji
// keep one emoji, because each counts as one code point, not four bytes.
TEST(TooltipComposition, BudgetOf63CodePoints) {
  const std::string title = "Tavelin", status = "Timer: Enabled";
  const std::string prefix = title + "\r\n" + status + "\r\n";
  struct Case {
    const char* name;
    std::string next;
    std::string expected;
  };
  const std::string fits(38, 'x'), longer(39, 'y');
  const Case cases[] = {
      {"fits whole", fits, prefix + fits},
      {"cut to 38", longer, prefix + std::string(38, 'y')},
      {"astral characters count once", std::string(37, 'z') + "😀😀", prefix + std::string(37, 'z') + "😀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = compose_tooltip(title, status, c.next);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(utf8_length(text), 63u);
  }
  // A three-character title and a seven-character status leave 63 - 14 = 49 for the next-run line.
  EXPECT_EQ(compose_tooltip("塔维灵", "定时: 已启用", std::string(60, 'p')),
            "塔维灵\r\n定时: 已启用\r\n" + std::string(49, 'p'));
  // With no next-run line, no CRLF follows the status.
  EXPECT_EQ(compose_tooltip(title, "Timer: Disabled", std::nullopt), "Tavelin\r\nTimer: Disabled");
}

// With a title of 55, the title, a CRLF and the 14-character status make 71, over 63. The status
// goes, and "ab" still fits in 55 + 2 + 2 = 59.
TEST(TooltipComposition, LinesThatDoNotFitAreLeftOut) {
  // The status line is dropped, the next-run line still fits after the title.
  EXPECT_EQ(compose_tooltip(std::string(55, 't'), "Timer: Enabled", std::string("ab")),
            std::string(55, 't') + "\r\nab");
  // 61 - 56 leaves 5 characters, enough to show a cut line; 61 - 57 leaves 4, which is not.
  EXPECT_EQ(compose_tooltip(std::string(56, 't'), "Timer: Enabled", std::string("0123456789")),
            std::string(56, 't') + "\r\n01234");
  // When the cut line is dropped, no CRLF is left after the title either.
  EXPECT_EQ(compose_tooltip(std::string(57, 't'), "Timer: Enabled", std::string("0123456789")),
            std::string(57, 't'));
  const std::string long_title(70, 't');
  // A title longer than the budget is returned whole, not cut, and both lines are dropped. So the
  // 63 bound checked in the first table does not hold here.
  EXPECT_EQ(compose_tooltip(long_title, "Timer: On", std::string("x")), long_title);
}

}  // namespace
}  // namespace tavelin::testing
