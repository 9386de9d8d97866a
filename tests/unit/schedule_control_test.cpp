// The four schedule commands: what each changes (flags, generation, thread, start with login,
// store, tooltip) and what stays done when the record cannot be saved.
#include <gtest/gtest.h>

#include "helpers/scheduler_fixture.h"
#include "scheduler/schedule_control.h"

namespace tavelin::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<bool> kMonday{true};

class ScheduleControlTest : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    if (IsSkipped()) return;
    shell_.fake_clock.set_now(local_time(2025, 3, 3, 8, 0));  // a Monday, nothing due
    restore_scheduler(shell_);
  }

  std::filesystem::path autostart_entry() const {
    return shell_.autostart_folder() / "Tavelin.desktop";
  }
  bool autostart_on() { return *shell_.autostart().is_enabled(); }
  std::string last_tooltip() const { return shell_.calls_of("tooltip").back().first; }
  std::optional<SchedulerConfig> stored_config() {
    auto config = read_scheduler_config(stored("scheduler_config"));
    return config ? std::optional(*config) : std::nullopt;
  }
};

TEST_F(ScheduleControlTest, StartStartAgainUpdateAndStop) {
  set_stored("language", "en");
  const auto state = this->state();

  // Start while nothing runs: one new thread, start with login on.
  EXPECT_EQ(start_scheduler(shell_, "P", "D.pdf", "10:00", kMonday), "Scheduled task started");
  const SchedulerConfig started{"P", "D.pdf", "10:00", {true}, true};
  EXPECT_EQ(state->config(), started);
  EXPECT_EQ(stored_config(), started);
  EXPECT_EQ(state->generation(), 1u);
  EXPECT_FALSE(state->stopped());
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(1));
  EXPECT_TRUE(autostart_on());
  EXPECT_EQ(last_tooltip(), "Tavelin\r\nTimer: Enabled\r\n03-03 10:00 P");
  EXPECT_EQ(lines("stdout").back(), "[Scheduler] 定时调度器已启动");

  // Start while running: the old thread is told to stop and a new one starts.
  EXPECT_EQ(start_scheduler(shell_, "Q", "D.pdf", "11:00", kMonday), "Scheduled task started");
  EXPECT_EQ(state->generation(), 3u);
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(2));
  shell_.fake_clock.advance(30s);
  ASSERT_TRUE(shell_.wait_for_thread_count(1));
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(3));  // the new one sleeps again
  EXPECT_EQ(lines("stdout").back(), "[Scheduler] 调度器已停止");

  // Update: new values used and stored; flags, thread and start with login stay as they were.
  EXPECT_EQ(update_scheduler_config(shell_, "R", "E.pdf", "9:30", {false, true}),
            "Configuration updated");
  const SchedulerConfig updated{"R", "E.pdf", "9:30", {false, true}, true};
  EXPECT_EQ(state->config(), updated);
  EXPECT_EQ(stored_config(), updated);
  EXPECT_EQ(state->generation(), 3u);
  EXPECT_FALSE(state->stopped());
  EXPECT_TRUE(autostart_on());
  EXPECT_EQ(last_tooltip(), "Tavelin\r\nTimer: Enabled\r\n03-04 09:30 R");
  EXPECT_EQ(lines("stdout").back(), "[Scheduler] 调度器配置已更新");

  // Stop: the running thread ends at its next wake-up, start with login off.
  EXPECT_EQ(stop_scheduler(shell_), "Scheduled task stopped");
  EXPECT_EQ(state->generation(), 4u);
  EXPECT_TRUE(state->stopped());
  EXPECT_FALSE(state->config().is_active);
  EXPECT_EQ(stored_config()->is_active, false);
  EXPECT_FALSE(std::filesystem::exists(autostart_entry()));
  EXPECT_EQ(last_tooltip(), "Tavelin\r\nTimer: Disabled");
  EXPECT_EQ(lines("stdout").back(), "[Scheduler] 定时调度器已停止");
  shell_.fake_clock.advance(30s);
  ASSERT_TRUE(shell_.wait_for_threads());
  EXPECT_EQ(lines("stdout").back(), "[Scheduler] 调度器已停止");
  EXPECT_EQ(get_scheduler_config(shell_), state->config());
}

TEST_F(ScheduleControlTest, WeekdayListsOfAnyLength) {
  using Days = std::array<bool, 7>;
  const std::pair<std::vector<bool>, Days> cases[] = {
      {{true, true, true}, Days{true, true, true, false, false, false, false}},
      {{false, false, false, false, false, false, true, true, true},
       Days{false, false, false, false, false, false, true}},
      {{}, Days{}},
  };
  for (const auto& [sent, expected] : cases) {
    ASSERT_TRUE(update_scheduler_config(shell_, "P", "D.pdf", "10:00", sent));
    EXPECT_EQ(state()->config().weekdays, expected);
    EXPECT_EQ(stored_config()->weekdays, expected);
  }
}

TEST_F(ScheduleControlTest, UpdateWhileStoppedAndStopWhileNothingRuns) {
  std::filesystem::create_directories(autostart_entry().parent_path());
  write_text_file(autostart_entry(), "[Desktop Entry]\nExec=tavelin --minimized\n");
  ASSERT_TRUE(update_scheduler_config(shell_, "", "", "", {}));
  EXPECT_EQ(state()->config(), (SchedulerConfig{"", "", "", {}, false}));
  EXPECT_EQ(state()->generation(), 0u);
  EXPECT_TRUE(autostart_on());  // untouched

  ASSERT_TRUE(stop_scheduler(shell_));
  EXPECT_EQ(stored_config()->is_active, false);
  EXPECT_FALSE(autostart_on());
  EXPECT_EQ(shell_.fake_clock.sleeps_begun(), 0u);
}

TEST_F(ScheduleControlTest, AStartWithAnEmptyPrinterRunsAThreadThatNeverPrints) {
  ASSERT_TRUE(start_scheduler(shell_, "", "D.pdf", "8:00", kMonday));
  EXPECT_TRUE(is_running(*state()));
  EXPECT_TRUE(autostart_on());
  EXPECT_EQ(last_tooltip(), "塔维灵\r\n定时: 已启用");  // no printer, no next-run line
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(1));
  EXPECT_TRUE(triggered().empty());
}

TEST_F(ScheduleControlTest, StartWithLoginFailuresAreIgnored) {
  std::filesystem::create_directories(shell_.autostart_folder().parent_path().parent_path());
  write_text_file(shell_.autostart_folder().parent_path(), "a file where a folder should be");
  EXPECT_EQ(start_scheduler(shell_, "P", "D.pdf", "10:00", kMonday), "定时任务已启动");
  EXPECT_EQ(shell_.autostart().is_enabled(), false);
  EXPECT_EQ(stop_scheduler(shell_), "定时任务已停止");
}

TEST_F(ScheduleControlTest, WhatStaysDoneWhenTheRecordCannotBeSaved) {
  const std::string error = "打开 store 失败: disk gone";
  const auto state = this->state();

  // Start while nothing runs: counts as running, though no thread was started.
  shell_.store_error = "disk gone";
  EXPECT_EQ(start_scheduler(shell_, "S", "D.pdf", "10:00", kMonday), failure(error));
  EXPECT_TRUE(is_running(*state));
  EXPECT_EQ(state->generation(), 0u);
  EXPECT_FALSE(autostart_on());
  EXPECT_TRUE(shell_.calls().empty());

  shell_.store_error.reset();
  ASSERT_TRUE(start_scheduler(shell_, "P", "D.pdf", "10:00", kMonday));
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(1));
  const auto tooltips = shell_.calls_of("tooltip").size();
  const auto stdout_lines = lines("stdout").size();
  shell_.store_error = "disk gone";

  // Start while running: the old thread is told to stop, the new values are in memory, and
  // nothing after the save happens.
  EXPECT_EQ(start_scheduler(shell_, "Q", "D.pdf", "11:00", kMonday), failure(error));
  EXPECT_EQ(state->config(), (SchedulerConfig{"Q", "D.pdf", "11:00", {true}, true}));
  EXPECT_FALSE(is_running(*state));
  EXPECT_EQ(state->generation(), 3u);  // the second start found the failed first one running
  shell_.fake_clock.advance(30s);
  ASSERT_TRUE(shell_.wait_for_threads());
  EXPECT_TRUE(autostart_on());

  // Update: values in memory only.
  EXPECT_EQ(update_scheduler_config(shell_, "R", "D.pdf", "12:00", kMonday), failure(error));
  EXPECT_EQ(state->config().printer, "R");

  // Stop: stopped and inactive in memory; start with login stays on.
  EXPECT_EQ(stop_scheduler(shell_), failure(error));
  EXPECT_FALSE(state->config().is_active);
  EXPECT_TRUE(autostart_on());

  EXPECT_EQ(shell_.calls_of("tooltip").size(), tooltips);
  EXPECT_EQ(lines("stdout").size(), stdout_lines + 1);  // only the old thread's stop line
  shell_.store_error.reset();
  EXPECT_EQ(stored_config()->printer, "P");
}

}  // namespace
}  // namespace tavelin::testing
