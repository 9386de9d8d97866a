// The tray icon as it is built, and what its menu items and mouse events do.
#include <gtest/gtest.h>

#include "app/setup_app.h"
#include "app/tray.h"
#include "helpers/app_fixture.h"

namespace tavelin::testing {
namespace {

using Lines = std::vector<std::string>;

using TrayTest = AppTest;

// Cases run in order on one fixture, so the case with nothing stored must come first. The icon
// reuses the default window icon's pixels, and the menu does not open on a left click.
TEST_F(TrayTest, TheIconHasTheConfiguredImageAndTwoItemsInTheStoredLanguage) {
  struct Case {
    const char* language;  // null: none stored
    Lines texts;
  };
  const Case cases[] = {
      {nullptr, {"显示/隐藏窗口", "退出"}},
      {"en", {"Show/Hide Window", "Quit"}},
      {"zh", {"显示/隐藏窗口", "退出"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language ? c.language : "none");
    if (c.language) set_stored("language", c.language);
    ASSERT_TRUE(build_tray_icon(shell_));
    ASSERT_TRUE(shell_.tray);
    const auto& tray = *shell_.tray;
    EXPECT_EQ(tray.id, "main");
    EXPECT_EQ(tray.icon.width, 2u);
    EXPECT_EQ(tray.icon.pixels, shell_.app_context.default_window_icon.pixels);
    EXPECT_FALSE(tray.menu_on_left_click);
    ASSERT_EQ(tray.menu.size(), 2u);
    EXPECT_EQ(tray.menu[0].id, "toggle");
    EXPECT_EQ(tray.menu[1].id, "quit");
    EXPECT_EQ((Lines{tray.menu[0].text, tray.menu[1].text}), c.texts);
  }
}

TEST_F(TrayTest, TheMenuItemsToggleAndQuitAndNothingElseActs) {
  start_visible();
  // Menu ids are matched exactly. Another case, a trailing blank or another word neither touches
  // the window nor requests an exit.
  for (const char* id : {"Toggle", "QUIT", "", "toggle ", "show", "exit"}) {
    SCOPED_TRACE(id);
    shell_.tray->on_menu_event(id);
    EXPECT_TRUE(new_window_calls().empty());
    EXPECT_TRUE(shell_.exit_requests.empty());
  }

  shell_.tray->on_menu_event("toggle");
  // Toggling a visible window hides and destroys it, and unlike a close it shows no notification.
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_TRUE(notification_bodies().empty());

  shell_.tray->on_menu_event("quit");
  // Quit requests an exit with code 0.
  EXPECT_EQ(shell_.exit_requests, std::vector<int>{0});
}

TEST_F(TrayTest, OnlyALeftDoubleClickToggles) {
  using K = TrayIconEvent::Kind;
  using B = TrayIconEvent::Button;
  start_visible();
  for (K kind : {K::Click, K::DoubleClick, K::Enter, K::Move, K::Leave}) {
    for (B button : {B::Left, B::Right, B::Middle, B::None}) {
      // The one combination that acts is skipped here and tried below.
      if (kind == K::DoubleClick && button == B::Left) continue;
      SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << ", button "
                                        << static_cast<int>(button));
      shell_.tray->on_icon_event({kind, button});
      EXPECT_TRUE(new_window_calls().empty());
    }
  }

  shell_.tray->on_icon_event({K::DoubleClick, B::Left});  // visible: hidden, silently
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  // Settling runs the pending work, so the next double-click finds the window gone.
  settle();
  shell_.tray->on_icon_event({K::DoubleClick, B::Left});  // gone: built again
  settle();
  EXPECT_EQ(new_window_calls(), (Lines{"build main", "handler main", "show main", "focus main"}));
  EXPECT_TRUE(notification_bodies().empty());
}

TEST_F(TrayTest, AShowThatIsAlreadyRunningReturnsAtOnce) {
  start_visible();
  shell_.tray->on_menu_event("toggle");
  settle();  // N
  // Reading the recorded window calls here discards those of the hide, so the check below sees
  // only calls from the second toggle.
  new_window_calls();
  // With a show marked as already running, a toggle from the tray-only state returns at once:
  // nothing is built and no window appears.
  lifecycle().show_in_progress = true;
  shell_.tray->on_menu_event("toggle");
  settle();
  EXPECT_TRUE(new_window_calls().empty());
  EXPECT_FALSE(shell_.has_window("main"));
}

}  // namespace
}  // namespace tavelin::testing
