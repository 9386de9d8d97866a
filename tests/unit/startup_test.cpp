// Start-up: the order in which the program is handed to the shell, the context thread and its
// failures, the setup step with and without "--minimized", and the run-event handler's rule.
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "app/run_app.h"
#include "app/setup_app.h"
#include "base/texts.h"
#include "fakes/fake_app_builder.h"
#include "helpers/app_fixture.h"

namespace tavelin::testing {
namespace {

struct ThreadFacts {
  bool on_main_thread = true;
  std::string name;
  std::size_t stack_bytes = 0;
};

// Reads the thread's identity, its name (at most 15 bytes plus the terminator) and its stack size.
// If the attributes cannot be read, `stack_bytes` stays 0, which fails the size check.
ThreadFacts this_thread_facts(std::thread::id main_thread) {
  ThreadFacts facts;
  facts.on_main_thread = std::this_thread::get_id() == main_thread;
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  facts.name = name;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &facts.stack_bytes);
    pthread_attr_destroy(&attributes);
  }
  return facts;
}

class StartUpTest : public SchedulerTest {
 protected:
  // Runs start-up to its event loop; the context records where it was made.
  int start(std::function<void(FakeShell&)> while_running = {}) {
    builder_.while_running = std::move(while_running);
    const auto main_thread = std::this_thread::get_id();
    // The context factory records "context" in the builder's call order. This places its call
    // between the command handler and the app build, and it also captures where it ran.
    return run_app(builder_, [&] {
      builder_.record("context");
      context_thread_ = this_thread_facts(main_thread);
      return small_context();
    });
  }

  FakeAppBuilder builder_{shell_};
  ThreadFacts context_thread_;
};

TEST_F(StartUpTest, HandsTheProgramToTheShellInOrderAndEndsWithTheGrantedCode) {
  const int code = start([](FakeShell& shell) { shell.tray->on_menu_event("quit"); });

  EXPECT_EQ(code, 0);
  // The order checked here covers every plug-in, the state registration, the setup hook and the
  // command handler before the context, then the app build and the event loop.
  const std::vector<std::string> order{
      "dialog plug-in",  "autostart plug-in [--minimized] Tavelin",
      "printer plug-in", "notification plug-in",
      "store plug-in",   "state",
      "setup hook",      "command handler",
      "context",         "build app",
      "event loop"};
  EXPECT_EQ(builder_.calls(), order);
  // A tray "quit" produces one granted exit request and then Exit.
  EXPECT_EQ(builder_.run_events, (std::vector<std::string>{"Ready", "ExitRequested", "Exit"}));

  // The context was made on a named thread of its own with the large stack, and reached the app.
  EXPECT_FALSE(context_thread_.on_main_thread);
  EXPECT_EQ(context_thread_.name, "app-context");
  EXPECT_GE(context_thread_.stack_bytes, kContextThreadStackBytes);
  EXPECT_EQ(shell_.app_context.windows.size(), 1u);

  // The lifecycle state was registered with both flags clear; the setup hook built the tray.
  auto lifecycle = shell_.state().try_get<WindowLifecycleState>();
  ASSERT_NE(lifecycle, nullptr);
  EXPECT_FALSE(lifecycle->hidden_to_tray);
  EXPECT_FALSE(lifecycle->show_in_progress);
  EXPECT_TRUE(shell_.tray.has_value());

  // The command handler is the program's dispatcher.
  InvokeReply reply([](bool, std::string) {});
  // A known command is handled and takes effect (the language reaches the store), while an unknown
  // name returns false.
  EXPECT_TRUE(builder_.command_handler(shell_, "set_language", Json{{"lang", "en"}}, reply));
  EXPECT_EQ(stored("language"), "en");
  EXPECT_FALSE(builder_.command_handler(shell_, "no_such_command", Json::object(), reply));
}

TEST_F(StartUpTest, TheExitRequestOfAHideIsRefusedAndTheNextQuitEndsTheProgram) {
  const int code = start([](FakeShell& shell) {
    shell.deliver_window_event("main", {WindowEvent::Kind::CloseRequested, {false, true, true}});
    shell.tray->on_menu_event("quit");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shell_.refused_exits, 1);
  // The close request hides the window and refuses one exit request. Only the second request, from
  // "quit", is granted.
  EXPECT_EQ(builder_.run_events,
            (std::vector<std::string>{"Ready", "ExitRequested", "ExitRequested", "Exit"}));
}

TEST_F(StartUpTest, WithoutAGrantedExitRequestTheLoopKeepsRunning) {
  EXPECT_EQ(start(), FakeAppBuilder::kStillRunning);
  EXPECT_EQ(builder_.run_events, (std::vector<std::string>{"Ready"}));
}

TEST_F(StartUpTest, AContextThatFailsEndsStartUpWithCode101AndOneLine) {
  ::testing::internal::CaptureStderr();
  // The factory throws, so start-up ends with code 101 and exactly this one stderr line, before
  // the app is built or the loop is entered.
  const int code = run_app(builder_, []() -> AppContext { throw std::runtime_error("broken"); });
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(code, 101);
  EXPECT_EQ(err, "error: the generated application context failed while it was being created\n");
  const auto calls = builder_.calls();
  EXPECT_EQ(std::ranges::count(calls, "build app"), 0);
  EXPECT_EQ(std::ranges::count(calls, "event loop"), 0);
}

using StartUpDeathTest = StartUpTest;

TEST_F(StartUpDeathTest, AnApplicationThatCannotBeBuiltIsFatal) {
  builder_.build_error = "no display";
  // A build failure ends the process itself with code 101 and the builder's message, hence the
  // death test.
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(101),
              "building the application failed: no display");
}

TEST_F(StartUpTest, ASetupErrorStopsStartUpBeforeTheTooltip) {
  shell_.tray_error = "no tray host";
  EXPECT_EQ(start(), FakeAppBuilder::kSetupFailed);
  // The setup error is the last recorded call, and no tooltip is set after it.
  EXPECT_EQ(builder_.calls().back(), "Failed to setup app: no tray host");
  EXPECT_TRUE(shell_.calls_of("tooltip").empty());
}

TEST(MinimizedFlag, OnlyTheExactArgumentCounts) {
  struct Case {
    std::vector<std::string> args;
    bool minimized;
  };
  // Only an argument equal to "--minimized" counts, in any position including the first. Case,
  // dashes, values and blanks all differ. The 12-byte string carries a NUL after the flag, so it
  // is not equal either.
  const Case cases[] = {
      {{"tavelin", "--minimized"}, true},
      {{"tavelin", "--verbose", "--minimized", "x"}, true},
      {{"--minimized"}, true},
      {{"tavelin"}, false},
      {{}, false},
      {{"tavelin", "--Minimized"}, false},
      {{"tavelin", "--MINIMIZED"}, false},
      {{"tavelin", "-minimized"}, false},
      {{"tavelin", "--minimized=true"}, false},
      {{"tavelin", "--minimized "}, false},
      {{"tavelin", " --minimized"}, false},
      {{"tavelin", "--minimize"}, false},
      {{"tavelin", std::string("--minimized\0", 12)}, false},
      {{"tavelin --minimized"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(has_minimized_flag(c.args), c.minimized);
  }
}

struct SetupOutcome {
  std::vector<std::string> calls;  // "<kind> <first> <second>" of windows, tray and tooltip
  std::vector<std::string> notifications;
};

// Runs the shell's step on Ready (the windows marked for creation, then the hook) in a fresh
// shell started with `args`.
SetupOutcome setup_with(std::vector<std::string> args, std::vector<WindowDefinition> windows) {
  TempDir folder;
  FakeShell shell(folder.path());
  shell.args = std::move(args);
  shell.app_context = small_context();
  shell.app_context.windows = std::move(windows);
  // The lifecycle state is registered and every window is built before `setup_app`, in the order
  // that start-up uses.
  shell.state().manage(std::make_shared<WindowLifecycleState>());
  for (const auto& window : shell.app_context.windows) EXPECT_TRUE(shell.build_window(window));
  EXPECT_TRUE(setup_app(shell));
  // Setup must register the scheduler state even though no record is stored.
  EXPECT_NE(shell.state().try_get<SchedulerState>(), nullptr);

  SetupOutcome outcome;
  // The tooltip's text is dropped so that only its presence is compared. Notifications are
  // collected separately as title and body.
  for (const auto& call : shell.calls()) {
    if (call.kind == "notification") {
      outcome.notifications.push_back(call.first + " / " + call.second);
    } else if (call.kind == "tooltip") {
      outcome.calls.push_back("tooltip");
    } else {
      outcome.calls.push_back(call.kind + " " + call.first + " " + call.second);
    }
  }
  return outcome;
}

TEST(Setup, ShowsTheWindowOrLeavesItHiddenWithANotification) {
  using Lines = std::vector<std::string>;
  // Tray calls have an empty second field, hence the trailing blank in "tray main ".
  const Lines shown{"window build main", "window handler main", "window show main",
                    "window focus main", "tray main ", "tooltip"};
  const Lines hidden{"window build main", "window handler main", "tray main ", "tooltip"};
  // Without a main window, no window call is made, but the tray and tooltip are still set, and a
  // minimized start still notifies.
  const Lines no_window{"tray main ", "tooltip"};
  const Lines started_hidden{"塔维灵 / 应用程序已在后台启动"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool has_main;
    Lines calls;
    Lines notifications;
  };
  const Case cases[] = {
      {"normal start", {"tavelin"}, true, shown, {}},
      {"--minimized", {"tavelin", "--minimized"}, true, hidden, started_hidden},
      {"--minimized after other arguments", {"tavelin", "-v", "--minimized"}, true, hidden,
       started_hidden},
      {"the flag in capitals", {"tavelin", "--MINIMIZED"}, true, shown, {}},
      {"one dash", {"tavelin", "-minimized"}, true, shown, {}},
      {"a value after it", {"tavelin", "--minimized=1"}, true, shown, {}},
      {"no window main", {"tavelin"}, false, no_window, {}},
      {"no window main, --minimized", {"tavelin", "--minimized"}, false, no_window,
       started_hidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WindowDefinition> windows;
    if (c.has_main) windows.push_back(main_window_definition());
    const auto outcome = setup_with(c.args, windows);
    EXPECT_EQ(outcome.calls, c.calls);
    EXPECT_EQ(outcome.notifications, c.notifications);
  }
}

using SetupTest = AppTest;

TEST_F(SetupTest, AfterAMinimizedStartTheFirstToggleShowsTheSameWindow) {
  set_stored("language", "en");
  shell_.args = {"tavelin", "--minimized"};
  ASSERT_TRUE(shell_.build_window(main_window_definition()));
  ASSERT_TRUE(setup_app(shell_));
  ASSERT_FALSE(*shell_.is_window_visible("main"));

  // The toggle shows and focuses the window built at start-up without building another one.
  shell_.tray->on_menu_event("toggle");
  settle();

  EXPECT_EQ(window_calls(),
            (std::vector<std::string>{"build main", "handler main", "show main", "focus main"}));
  EXPECT_TRUE(*shell_.is_window_visible("main"));
  EXPECT_EQ(notification_bodies(), std::vector<std::string>{"App started in the background"});
  // The tooltip's lines are joined with "\r\n", and with no active record it shows the timer as
  // disabled.
  EXPECT_EQ(shell_.calls_of("tooltip").back().first, "Tavelin\r\nTimer: Disabled");
}

TEST_F(SetupTest, ShowingAndFocusingFailuresAreDropped) {
  // Show and focus both fail here, yet setup succeeds, the tray and tooltip are still set, and
  // nothing is written to stderr.
  shell_.window_op_error = "host busy";
  ASSERT_TRUE(shell_.build_window(main_window_definition()));
  ASSERT_TRUE(setup_app(shell_));
  EXPECT_EQ(window_calls(),
            (std::vector<std::string>{"build main", "handler main", "show main", "focus main"}));
  EXPECT_TRUE(shell_.tray.has_value());
  EXPECT_EQ(shell_.calls_of("tooltip").size(), 1u);
  EXPECT_TRUE(shell_.calls_of("stderr").empty());
}

using SetupDeathTest = SetupTest;

TEST_F(SetupDeathTest, AConfigurationWithoutADefaultIconIsFatal) {
  // Without a default window icon, setup ends the process with code 101.
  shell_.app_context.default_window_icon = {};
  EXPECT_EXIT((void)setup_app(shell_), ::testing::ExitedWithCode(101), "default window icon");
}

}  // namespace
}  // namespace tavelin::testing
