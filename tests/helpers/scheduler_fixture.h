#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers/shell_fixture.h"
#include "helpers/time_zone.h"
#include "scheduler/scheduler_state.h"

namespace tavelin::testing {

// Ends every scheduler thread of `shell` and waits for all its threads; false on time-out. The
// stop is asked for first, then every sleep ends at once, those begun and those still to come: a
// thread between its stop check and its sleep would sleep past a single step of the clock, on a
// clock nobody moves again.
inline bool end_scheduler_threads(FakeShell& shell) {
  if (auto state = shell.state().try_get<SchedulerState>()) state->request_stop();
  shell.fake_clock.hold_sleepers(false);
  return shell.wait_for_threads();
}

// A fake shell in Central European time. Scheduler threads sleep until the test moves the clock;
// after each test the scheduler is stopped and every thread has ended. Where that zone cannot be
// set the test is skipped: a fixture built on this one returns from its SetUp when IsSkipped().
class SchedulerTest : public ShellTest {
 protected:
  void SetUp() override {
    TAVELIN_SKIP_UNLESS_IN_FORCE(zone_);
    shell_.fake_clock.hold_sleepers(true);
  }

  void TearDown() override { EXPECT_TRUE(end_scheduler_threads(shell_)); }

  std::shared_ptr<SchedulerState> state() { return shell_.state().get<SchedulerState>(); }

  // The lines the program wrote to standard output ("stdout") or standard error ("stderr").
  std::vector<std::string> lines(std::string_view kind) const {
    std::vector<std::string> found;
    for (const auto& call : shell_.calls_of(kind)) found.push_back(call.first);
    return found;
  }

  // The print lines of the scheduler: one per run that fell due.
  std::vector<std::string> triggered() const {
    std::vector<std::string> found;
    for (const auto& line : lines("stdout")) {
      if (line.starts_with("[Scheduler] 触发定时打印: ")) found.push_back(line);
    }
    return found;
  }

  // What a print's watcher reported, in order: tooltips, events and notifications.
  static std::vector<ShellCall> reports(const FakeShell& shell) {
    std::vector<ShellCall> found;
    for (const auto& call : shell.calls()) {
      if (call.kind == "tooltip" || call.kind == "event" || call.kind == "notification") {
        found.push_back(call);
      }
    }
    return found;
  }

  // The lines and reports (in Chinese) of a scheduled print of `document` on "Office" at 10:00,
  // due on Monday 2025-03-03, that ended well.
  void expect_scheduled_print_reported(const std::string& document) {
    const auto out = lines("stdout");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], "[Scheduler] 触发定时打印: printer=Office, doc=" + document + ", time=10:00");
    EXPECT_TRUE(out[2].starts_with("[Scheduler] 打印进程已启动，PID: ")) << out[2];
    EXPECT_EQ(out[3], "[Scheduler] 定时打印任务已提交");
    EXPECT_TRUE(lines("stderr").empty());
    EXPECT_EQ(reports(shell_),
              (std::vector<ShellCall>{
                  {"tooltip", "塔维灵\r\n定时: 已启用\r\n03-10 10:00 Office", "", nullptr},
                  {"event", "print-completed", "", Json{{"printer", "Office"}, {"source", "scheduled"}}},
                  {"notification", "塔维灵 - 定时打印", "定时打印任务已完成", nullptr}}));
  }

  ScopedTimeZone zone_{kBerlinTime};
};

}  // namespace tavelin::testing
