// The main window's states (V visible, I hidden at start, T hidden to the tray, N tray only,
// W tray only with the exit request still to come) and every way between them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/setup_app.h"
#include "base/texts.h"
#include "helpers/app_fixture.h"
#include "scheduler/schedule_control.h"

namespace tavelin::testing {
namespace {

using Lines = std::vector<std::string>;
using Kind = WindowEvent::Kind;

// kShown never causes a hide, whatever the event kind. kMinimized makes the handler hide the
// window.
const WindowStateFlags kShown{false, true, true};
const WindowStateFlags kMinimized{true, false, false};
// The body of the notification shown when a close or a minimise hides the window. Hides by the
// tray toggle show none.
const char* const kHiddenNote = "App minimized to tray";

// Message dialogs that stay open until the test answers them, in the order it answers.
class DialogGate {
 public:
  // Called on a dialog's thread. It counts the dialog as opened and wakes wait_opened, then blocks
  // until the test has queued an answer, taking answers first in, first out.
  bool answer() {
    std::unique_lock lock(mutex_);
    ++opened_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !answers_.empty(); });
    bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // Waits up to 30 seconds for exactly count dialogs to be open. It returns false on timeout, so a
  // missing dialog fails the test instead of hanging it.
  bool wait_opened(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return opened_ == count; });
  }
  // Queues one answer and wakes every blocked dialog. Whichever thread takes the lock first gets
  // the answer.
  void release(bool answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int opened_ = 0;
  std::deque<bool> answers_;
};

class WindowLifecycleTest : public AppTest {
 protected:
  // English is stored, so the dialog and notification texts compared below are the English ones.
  void SetUp() override {
    AppTest::SetUp();
    shell_.fake_clock.set_now(local_time(2025, 3, 3, 8, 0));  // a Monday, nothing due
    set_stored("language", "en");
  }

  void start_schedule() {
    // Printer P, file D.pdf, 10:00 on Monday alone. Once it is running, a close asks for
    // confirmation.
    ASSERT_TRUE(start_scheduler(shell_, "P", "D.pdf", "10:00", {true}));
    ASSERT_TRUE(is_running(*state()));
  }
  void event(Kind kind, WindowStateFlags flags) {
    // Delivered through the shell, so the handler attached to the window runs as it would for a
    // real event.
    shell_.deliver_window_event("main", {kind, flags});
  }
  // State W: the main window hidden and destroyed while "settings" stays open, so no exit
  // request has come to clear the flag.
  void enter_state_w() {
    start_visible();
    // A second window, copied from the main definition with only its label changed, stays open
    // while main is destroyed.
    WindowDefinition settings = main_window_definition();
    settings.label = "settings";
    ASSERT_TRUE(shell_.build_window(settings));
    event(Kind::CloseRequested, kShown);
    settle();
    ASSERT_EQ(shell_.refused_exits, 0);
    ASSERT_FALSE(shell_.has_window("main"));
    ASSERT_TRUE(lifecycle().hidden_to_tray);
  }
  // From state W: the first "quit" only clears the flag, the second ends the program.
  void expect_quit_refused_once_then_granted(int other_threads) {
    // refused_exits is compared with its count on entry, since earlier refusals may already be
    // recorded. other_threads is passed on to each settle.
    const int refused = shell_.refused_exits;
    quit();
    settle(other_threads);
    EXPECT_EQ(shell_.refused_exits, refused + 1);
    EXPECT_FALSE(shell_.granted_exit);
    EXPECT_FALSE(lifecycle().hidden_to_tray);
    quit();
    settle(other_threads);
    EXPECT_EQ(shell_.granted_exit, 0);
  }
  void toggle() { shell_.tray->on_menu_event("toggle"); }
  void quit() { shell_.tray->on_menu_event("quit"); }
};

// Without a running schedule, a close hides at once with no dialog. The exit request that follows
// the destruction is refused once and clears the flag, after which a quit is granted.
TEST_F(WindowLifecycleTest, CloseWithoutARunningScheduleHidesToTheTrayAndStaysInIt) {
  start_visible();

  event(Kind::CloseRequested, kShown);  // V -> T
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});
  EXPECT_TRUE(lifecycle().hidden_to_tray);
  EXPECT_TRUE(shell_.calls_of("dialog").empty());

  settle();  // T -> N: the destruction's exit request is refused once
  EXPECT_FALSE(shell_.has_window("main"));
  EXPECT_EQ(shell_.refused_exits, 1);
  EXPECT_FALSE(shell_.granted_exit);
  EXPECT_FALSE(lifecycle().hidden_to_tray);

  quit();  // N: granted
  settle();
  EXPECT_EQ(shell_.granted_exit, 0);
}

// Events with the shown flags never hide. With the minimised flags, the first event hides and
// destroys the window, and the later ones add neither calls nor notifications.
TEST_F(WindowLifecycleTest, MinimisingHidesOnceHoweverManyEventsItGives) {
  start_visible();
  for (Kind kind : {Kind::Resized, Kind::Moved, Kind::Focused, Kind::Unfocused,
                    Kind::StateChanged, Kind::Other}) {
    event(kind, kShown);
  }
  EXPECT_TRUE(new_window_calls().empty());

  for (Kind kind : {Kind::StateChanged, Kind::Resized, Kind::Moved, Kind::Unfocused}) {
    event(kind, kMinimized);
  }
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});

  // After settling there is still just one notification, and the refused exit request has cleared
  // the flag.
  settle();
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});
  EXPECT_FALSE(lifecycle().hidden_to_tray);
  EXPECT_EQ(shell_.refused_exits, 1);
}

TEST_F(WindowLifecycleTest, TheLastEventOfADestroyedWindowNeverHides) {
  start_visible();
  event(Kind::CloseRequested, kShown);
  settle();  // N
  // The window no longer exists, so the handler is called directly. Minimised flags on a Destroyed
  // event neither set the flag nor notify again.
  on_main_window_event(shell_, {Kind::Destroyed, kMinimized});
  EXPECT_FALSE(lifecycle().hidden_to_tray);
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});
}

// With the schedule running, each close opens a confirmation off the test thread. Cancel leaves
// the window as it is, and Close hides it while the schedule keeps running.
TEST_F(WindowLifecycleTest, CloseWhileTheScheduleRunsAsksOnAThreadOfItsOwn) {
  start_visible();
  start_schedule();
  const auto test_thread = std::this_thread::get_id();
  std::vector<bool> answers{false, true};
  std::atomic<bool> asked_on_test_thread = false;
  // Answers are handed out in order, false then true, and any call made on the test thread is
  // remembered.
  shell_.dialog_answer = [&](std::string_view) {
    asked_on_test_thread = asked_on_test_thread || std::this_thread::get_id() == test_thread;
    bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };

  event(Kind::CloseRequested, kShown);  // the second button: nothing changes
  settle(1);
  EXPECT_TRUE(new_window_calls().empty());
  EXPECT_TRUE(notification_bodies().empty());
  EXPECT_TRUE(*shell_.is_window_visible("main"));

  event(Kind::CloseRequested, kShown);  // the first button: hidden, and the schedule runs on
  settle(1);
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});
  EXPECT_TRUE(is_running(*state()));
  EXPECT_FALSE(shell_.has_window("main"));
  EXPECT_FALSE(asked_on_test_thread);

  const auto dialogs = shell_.calls_of("dialog");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].first, "Confirm Close");
  EXPECT_EQ(dialogs[0].second, translate(shell_, "backend.closeConfirmMessage"));
  EXPECT_EQ(dialogs[0].payload, Json::array({"Close", "Cancel"}));
}

TEST_F(WindowLifecycleTest, EveryCloseWhileTheScheduleRunsOpensADialogOfItsOwn) {
  start_visible();
  start_schedule();
  DialogGate gate;
  shell_.dialog_answer = [&](std::string_view) { return gate.answer(); };
  // Three closes in a row open three dialogs that all wait at the gate. None of them hides the
  // window before it is answered.
  for (int i = 0; i < 3; ++i) event(Kind::CloseRequested, kShown);
  ASSERT_TRUE(gate.wait_opened(3));
  EXPECT_TRUE(*shell_.is_window_visible("main"));

  gate.release(true);  // the first confirmation hides: T
  ASSERT_TRUE(shell_.wait_for_thread_count(3));
  gate.release(true);  // the flag is still set: nothing
  ASSERT_TRUE(shell_.wait_for_thread_count(2));
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});

  // Running the posted work brings the tray-only state and clears the flag.
  shell_.run_posted();  // N
  EXPECT_FALSE(lifecycle().hidden_to_tray);
  gate.release(true);  // a late confirmation sets the flag again with no window: W
  settle(1);
  EXPECT_TRUE(new_window_calls().empty());
  EXPECT_EQ(notification_bodies(), (Lines{kHiddenNote, kHiddenNote}));
  EXPECT_TRUE(lifecycle().hidden_to_tray);
  expect_quit_refused_once_then_granted(1);
}

// The toggle hides without a notification. From N it rebuilds on a separate thread, attaching the
// handler before showing and focusing the window, and leaves both flags clear.
TEST_F(WindowLifecycleTest, TheToggleHidesWithoutANotificationAndBuildsTheWindowAgain) {
  start_visible();

  toggle();  // V -> T, silently
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  settle();  // N
  EXPECT_TRUE(notification_bodies().empty());

  toggle();  // N -> V through the rebuild thread; the handler is there before it can be seen
  settle();
  EXPECT_EQ(new_window_calls(),
            (Lines{"build main", "handler main", "show main", "focus main"}));
  EXPECT_TRUE(*shell_.is_window_visible("main"));
  EXPECT_FALSE(lifecycle().hidden_to_tray);
  EXPECT_FALSE(lifecycle().show_in_progress);
  EXPECT_TRUE(shell_.calls_of("stderr").empty());

  event(Kind::CloseRequested, kShown);  // the new window hides like the first
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});
}

// The first rebuild is held inside its build until the second has made the window. Once released,
// it fails because the label is taken: it writes one stderr line and leaves a single main window
// with the flag clear.
TEST_F(WindowLifecycleTest, AShowWhileARebuildRunsStartsASecondOneThatIsRefused) {
  start_visible();
  toggle();
  settle();  // N
  std::mutex mutex;
  std::condition_variable changed;
  int builds = 0;
  bool release_first = false;
  // Only the first build signals and blocks until release_first is set. Later builds pass straight
  // through.
  shell_.on_build = [&](const WindowDefinition&) {
    std::unique_lock lock(mutex);
    if (++builds == 1) {
      changed.notify_all();
      changed.wait(lock, [&] { return release_first; });
    }
  };

  toggle();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return builds == 1; }));
  }
  toggle();  // finds no window yet: a second rebuild, which builds the window
  ASSERT_TRUE(shell_.wait_for_thread_count(1));
  {
    std::lock_guard lock(mutex);
    release_first = true;
    changed.notify_all();
  }
  settle();

  EXPECT_EQ(shell_.window_labels(), Lines{"main"});
  EXPECT_EQ(lines("stderr"), Lines{"[Tray] Failed to build window: a window labelled main exists"});
  EXPECT_FALSE(lifecycle().hidden_to_tray);
}

// For each way a rebuild can fail, the window stays absent and the flag ends clear, and a
// configuration with no windows writes no line. Afterwards, with the setup restored, the next
// toggle builds the window.
TEST_F(WindowLifecycleTest, AFailedRebuildWritesItsLineClearsTheFlagAndTheNextToggleTriesAgain) {
  struct Case {
    const char* name;
    std::optional<WindowBuildError> error;
    bool no_windows;
    Lines stderr_lines;
  };
  const Case cases[] = {
      {"the builder from the configuration",
       WindowBuildError{WindowBuildError::Stage::FromConfig, "bad entry"}, false,
       {"[Tray] from_config failed: bad entry"}},
      {"building the window", WindowBuildError{WindowBuildError::Stage::Build, "no host"}, false,
       {"[Tray] Failed to build window: no host"}},
      {"a configuration without windows", std::nullopt, true, {}},
  };
  start_visible();
  // Kept so that the no-windows case can be undone for the next case and for the final toggle.
  const auto all_windows = shell_.app_context.windows;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell_.build_error = c.error;
    shell_.app_context.windows = c.no_windows ? std::vector<WindowDefinition>{} : all_windows;
    // stderr accumulates across cases, so only the lines written after this count are compared.
    const auto stderr_before = lines("stderr").size();
    hide_to_tray(shell_, false);  // from V, or with no window (W)
    settle();
    toggle();
    settle();
    const auto written = lines("stderr");
    EXPECT_EQ(Lines(written.begin() + static_cast<long>(stderr_before), written.end()),
              c.stderr_lines);
    EXPECT_FALSE(shell_.has_window("main"));
    EXPECT_FALSE(lifecycle().hidden_to_tray);
  }
  shell_.build_error.reset();
  shell_.app_context.windows = all_windows;
  toggle();
  settle();
  EXPECT_TRUE(*shell_.is_window_visible("main"));
}

TEST_F(WindowLifecycleTest, QuitWhileAnotherWindowOutlivesTheMainOneIsRefusedOnce) {
  enter_state_w();
  expect_quit_refused_once_then_granted(0);
}

TEST_F(WindowLifecycleTest, TheLastOtherWindowClosingInStateWIsRefusedToo) {
  enter_state_w();
  ASSERT_TRUE(shell_.destroy_window("settings"));
  settle();  // N
  EXPECT_EQ(shell_.refused_exits, 1);
  EXPECT_FALSE(shell_.granted_exit);
  EXPECT_FALSE(lifecycle().hidden_to_tray);
}

// A failed destruction still shows the notification. The window stays, hidden, so the toggle shows
// and focuses it without a rebuild, and a later close destroys it.
TEST_F(WindowLifecycleTest, ADestructionThatFailsLeavesTheWindowHideableAgain) {
  start_visible();
  shell_.destroy_error = "host gone";
  event(Kind::CloseRequested, kShown);
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_FALSE(lifecycle().hidden_to_tray);  // no exit request will come to clear it
  EXPECT_EQ(notification_bodies(), Lines{kHiddenNote});

  shell_.destroy_error.reset();
  toggle();  // still there, hidden: shown again
  EXPECT_EQ(new_window_calls(), (Lines{"show main", "focus main"}));
  event(Kind::CloseRequested, kShown);
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  settle();
  EXPECT_FALSE(shell_.has_window("main"));
}

// With window_op_error set, failing operations are dropped and no stderr line is written. The
// failed visibility query makes the toggle show instead of build, and a failed hide still leads to
// destruction and the refused exit.
TEST_F(WindowLifecycleTest, FailingWindowOperationsAreDroppedAndTheNextStepStillRuns) {
  start_visible();
  shell_.window_op_error = "host busy";
  toggle();  // the visibility query fails: shown, not built
  EXPECT_EQ(new_window_calls(), (Lines{"show main", "focus main"}));
  event(Kind::CloseRequested, kShown);  // the hide fails: destroyed all the same
  EXPECT_EQ(new_window_calls(), (Lines{"hide main", "destroy main"}));
  EXPECT_TRUE(lifecycle().hidden_to_tray);
  settle();
  EXPECT_FALSE(shell_.has_window("main"));
  EXPECT_EQ(shell_.refused_exits, 1);
  EXPECT_TRUE(shell_.calls_of("stderr").empty());
}

using WindowLifecycleDeathTest = WindowLifecycleTest;

// Without SchedulerState managed, a close request ends the process with code 101 and a message
// matching the pattern.
TEST_F(WindowLifecycleDeathTest, ACloseWithoutTheScheduleStateIsFatal) {
  ASSERT_TRUE(shell_.build_window(main_window_definition()));
  attach_main_window_events(shell_);
  EXPECT_EXIT(event(Kind::CloseRequested, kShown), ::testing::ExitedWithCode(101),
              "SchedulerState.* is not managed");
}

}  // namespace
}  // namespace tavelin::testing
