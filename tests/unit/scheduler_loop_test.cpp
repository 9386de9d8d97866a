// The scheduler's cycle rules on a fake clock: due minute, catch-up, weekday, time reading and
// the run key; the scheduler threads' start and stop; one run on the real clock.
#include <gtest/gtest.h>

#include <functional>

#include "helpers/scheduler_fixture.h"
#include "scheduler/print_time.h"
#include "scheduler/scheduler_loop.h"

namespace tavelin::testing {
namespace {

using namespace std::chrono_literals;

// Weekday masks are indexed Monday first: index 0 is Monday and index 6 is Sunday, which the
// Monday cases and the Sunday daylight-saving cases below rely on.
const std::array<bool, 7> kMonday{true, false, false, false, false, false, false};
const std::array<bool, 7> kMondayTuesday{true, true, false, false, false, false, false};
const std::array<bool, 7> kSunday{false, false, false, false, false, false, true};

// Monday 3 March 2025 and the days after it, local time.
SystemTime monday(int hour, int minute, int second = 0) {
  return local_time(2025, 3, 3, hour, minute, second);
}
SystemTime tuesday(int hour, int minute, int second = 0) {
  return local_time(2025, 3, 4, hour, minute, second);
}

// Builds an active record for printer "P" and document "D.pdf". The print time text is passed
// through unparsed, because both the due check and the run key work from the text as written.
SchedulerConfig schedule(std::string print_time, std::array<bool, 7> weekdays = kMonday) {
  return {"P", "D.pdf", std::move(print_time), weekdays, true};
}

class SchedulerLoopTest : public SchedulerTest {
 protected:
  // Runs the loop on this thread with one cycle at each instant, then stops it. `between` runs
  // after the cycle of that index, before the clock moves on.
  void run_cycles(const SchedulerConfig& config, const std::vector<SystemTime>& instants,
                  std::function<void(std::size_t)> between = {}) {
    // Each call starts from a fresh state seeded with `last_run_key_`. A test can therefore
    // preload a key, and no remembered key carries over from an earlier call unless the test sets
    // one.
    loop_state_ = std::make_shared<SchedulerState>(config, last_run_key_);
    // Sleepers are not held, so each sleep returns at once and `on_wake` decides what time the
    // next cycle sees.
    shell_.fake_clock.hold_sleepers(false);
    shell_.fake_clock.set_now(instants.at(0));
    // The sleep counter keeps counting across calls, so subtracting its value at the start turns
    // the sleep number into this call's cycle index.
    const std::size_t first_sleep = shell_.fake_clock.sleeps_begun();
    // The lambda captures `instants` and `between` by reference. It is cleared after the loop
    // returns so that it never runs once they are gone.
    shell_.fake_clock.on_wake = [&](std::size_t sleep) {
      const std::size_t cycle = sleep - first_sleep;
      if (between) between(cycle);
      // After the last instant, a stop is requested instead of moving the clock, so the loop ends
      // at its next check and this call returns.
      if (cycle + 1 < instants.size()) {
        shell_.fake_clock.set_now(instants[cycle + 1]);
      } else {
        loop_state_->request_stop();
      }
    };
    // The loop runs on the calling thread and returns only after the stop. The token comes from
    // `begin_thread` on the same state the lambda stops.
    scheduler_loop(shell_, loop_state_, loop_state_->begin_thread());
    shell_.fake_clock.on_wake = nullptr;
  }

  // This key is read only when the next `run_cycles` call builds its state. Setting it between
  // calls simulates a run that was already recorded.
  std::optional<std::string> last_run_key_;
  // The state stays here after the run, so tests can read `last_run_key()` and `between` callbacks
  // can edit the config while the loop is running.
  std::shared_ptr<SchedulerState> loop_state_;
};

TEST(PrintTime, ReadingOfTheScheduler) {
  struct Case {
    const char* text;
    std::optional<HourMinute> expected;
  };
  // The cases accept exactly two colon-separated pieces of decimal digits, each with at most one
  // leading '+' and with leading zeros allowed. The hour must be 0–23 and the minute 0–59. Blanks,
  // empty pieces and a third piece are rejected, and an hour too large for 32 bits is rejected
  // rather than wrapped (4294967306 is 2^32 + 10).
  const Case cases[] = {
      {"10:00", HourMinute{10, 0}},   {"9:5", HourMinute{9, 5}},
      {"+10:+00", HourMinute{10, 0}}, {"010:000", HourMinute{10, 0}},
      {"23:59", HourMinute{23, 59}},  {"0:0", HourMinute{0, 0}},
      {"10:00:00", std::nullopt},     {"10", std::nullopt},
      {"10:60", std::nullopt},        {"24:00", std::nullopt},
      {"10:-1", std::nullopt},        {" 10:00", std::nullopt},
      {"10:00 ", std::nullopt},       {"10:", std::nullopt},
      {":30", std::nullopt},          {"10:00:", std::nullopt},
      {"++10:00", std::nullopt},      {"+:00", std::nullopt},
      {"1a:00", std::nullopt},        {"", std::nullopt},
      {"4294967306:00", std::nullopt},  // wraps to 10 in 32 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_print_time(c.text), c.expected) << '"' << c.text << '"';
  }
}

// The prefix reading ignores anything after the second piece and does no hour or minute range
// check. A piece must still fit in 32 bits, and a blank inside a piece fails it.
TEST(PrintTime, TheTooltipTakesTheFirstTwoPiecesOfAnySize) {
  EXPECT_EQ(parse_print_time_prefix("10:30:45"), (HourMinute{10, 30}));
  EXPECT_EQ(parse_print_time_prefix("10:75"), (HourMinute{10, 75}));
  // 4294967295 is the largest unsigned 32-bit value, so it is kept. One more, 4294967296, fails on
  // the next line.
  EXPECT_EQ(parse_print_time_prefix("4294967295:0"), (HourMinute{4294967295u, 0}));
  EXPECT_EQ(parse_print_time_prefix("4294967296:0"), std::nullopt);
  EXPECT_EQ(parse_print_time_prefix("10"), std::nullopt);
  EXPECT_EQ(parse_print_time_prefix("10: 5"), std::nullopt);
}

// The key is the zero-padded local date, then the printer, the document and the raw print time
// text, joined by '|'. Only the date fields of the calendar appear in it, and empty texts leave
// empty slots.
TEST(RunKey, DateThenTheRecordsTextsAsConfigured) {
  const LocalCalendar date{2025, 3, 3, 0, 10, 0, 0};
  EXPECT_EQ(run_key(date, {"P", "D.pdf", "10:00", kMonday, true}), "2025-03-03|P|D.pdf|10:00");
  EXPECT_EQ(run_key(date, {"P", "D.pdf", "9:5", kMonday, true}), "2025-03-03|P|D.pdf|9:5");
  EXPECT_EQ(run_key({987, 12, 31, 0, 0, 0, 0}, {"", "", "", kMonday, true}), "0987-12-31|||");
}

TEST_F(SchedulerLoopTest, WhenARunFallsDue) {
  struct Case {
    const char* name;
    SchedulerConfig config;
    std::vector<SystemTime> cycles;
    std::size_t prints;
  };
  // The cases below show the rules. A run is due from the target minute until the end of the
  // minute 120 minutes later (12:00:59 still catches up, 12:01:00 does not), but only on a
  // selected day. A gap of more than 90 seconds counts as a sleep. A clock set back counts as
  // neither a sleep nor a pass over the minute. A minute that local time crossed between cycles is
  // due at once. Catch-up looks only at the current local day's target, so Monday's 23:30 is not
  // made up on Tuesday.
  const Case cases[] = {
      {"started 90 minutes late catches up", schedule("10:00"), {monday(11, 30)}, 1},
      {"started 120 minutes late catches up", schedule("10:00"), {monday(12, 0, 59)}, 1},
      {"started 121 minutes late does not", schedule("10:00"), {monday(12, 1)}, 0},
      {"started a second early", schedule("10:00"), {monday(9, 59, 59)}, 0},
      {"cycles through the minute print once",
       schedule("10:00"),
       {monday(9, 59), monday(9, 59, 30), monday(10, 0), monday(10, 0, 30), monday(10, 1),
        monday(10, 1, 30)},
       1},
      {"asleep from 09:50 to 10:45", schedule("10:00"), {monday(9, 50), monday(10, 45)}, 1},
      {"asleep from 09:50 to 12:05", schedule("10:00"), {monday(9, 50), monday(12, 5)}, 0},
      {"a gap of 91 seconds is a sleep",
       schedule("10:00"),
       {monday(9, 59, 50), monday(10, 1, 21)},
       1},
      {"a clock set back is no sleep", schedule("10:00"), {monday(12, 30), monday(10, 5)}, 0},
      // A minute the local time passed over since the previous cycle is due at once.
      {"a 60-second suspend from 09:59:30", schedule("10:00"), {monday(9, 59, 30), monday(10, 1)},
       1},
      {"a gap of 90 seconds over the minute",
       schedule("10:00"),
       {monday(9, 59, 50), monday(10, 1, 20)},
       1},
      {"a short suspend over midnight",
       schedule("0:00", kMondayTuesday),
       {monday(23, 59, 30), tuesday(0, 1)},
       1},
      {"a short suspend past the minute, not over it",
       schedule("10:00"),
       {monday(10, 0, 40), monday(10, 0, 50), monday(10, 2, 10)},
       1},
      {"a clock set back to just after the minute",
       schedule("10:00"),
       {monday(12, 30), monday(10, 1)},
       0},
      {"passed over, 121 minutes late", schedule("10:00"), {monday(9, 59, 59), monday(12, 1)}, 0},
      {"asleep across midnight",
       schedule("23:30", kMondayTuesday),
       {monday(23, 0), tuesday(0, 20)},
       0},
      {"a day that is not selected", schedule("10:00"), {tuesday(10, 0)}, 0},
      {"each selected day runs once",
       schedule("10:00", kMondayTuesday),
       {monday(10, 0), monday(10, 0, 30), tuesday(10, 0), tuesday(10, 0, 30)},
       2},
      {"+10:+00 is ten o'clock", schedule("+10:+00"), {monday(10, 0, 30)}, 1},
      {"010:000 is ten o'clock", schedule("010:000"), {monday(10, 0, 30)}, 1},
      {"10:00:00 never", schedule("10:00:00"), {monday(10, 0, 30)}, 0},
      {"10 never", schedule("10"), {monday(10, 0, 30)}, 0},
      {"10:60 never", schedule("10:60"), {monday(11, 0, 30)}, 0},
      {"24:00 never", schedule("24:00", kMondayTuesday), {monday(23, 59), tuesday(0, 0)}, 0},
      {"10:-1 never", schedule("10:-1"), {monday(10, 0, 30)}, 0},
      {"a leading blank never", schedule(" 10:00"), {monday(10, 0, 30)}, 0},
  };
  // Each case gets a fresh state with no remembered key, so cases sharing a date and time text do
  // not block each other. Prints are counted as growth of the fixture's shared list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = triggered().size();
    run_cycles(c.config, c.cycles);
    EXPECT_EQ(triggered().size() - before, c.prints);
  }
}

// The time is set to 10:00 right after a cycle inside that minute, so no later cycle passes
// over it: only a sleep, a gap of 91 seconds or more, makes that run up.
TEST_F(SchedulerLoopTest, AGapOf91SecondsOrMoreIsASleep) {
  // Setting 10:00 after the first cycle, which already ran at 10:00:10, means no later cycle
  // crosses the start of that minute.
  const auto set_ten_o_clock = [&](std::size_t cycle) {
    if (cycle == 0) loop_state_->edit_config([](SchedulerConfig& c) { c.print_time = "10:00"; });
  };
  // Both instants are measured from 10:00:10: 10:01:40 is 90 seconds later and stays a plain gap,
  // while 10:01:41 is 91 seconds later and counts as a sleep, so the run is caught up.
  const std::pair<SystemTime, std::size_t> cases[] = {
      {monday(10, 1, 40), 0},  // 90 seconds on
      {monday(10, 1, 41), 1},  // 91 seconds on
  };
  for (const auto& [next, prints] : cases) {
    const std::size_t before = triggered().size();
    run_cycles(schedule("11:00"), {monday(10, 0, 10), next}, set_ten_o_clock);
    EXPECT_EQ(triggered().size() - before, prints);
  }
}

// Cycles every 30 seconds, but for one sleep that a suspend of `suspend` seconds lengthens; that
// sleep begins `offset` seconds after 10:00:00 (negative: before).
std::vector<SystemTime> cycles_with_suspend(int offset, int suspend) {
  // Worked example for offset 0 and suspend 31: the cycles are 09:59:00, 09:59:30, 10:00:00,
  // 10:01:01, 10:01:31 and 10:02:01, so the suspended sleep spans 61 seconds.
  const SystemTime begins = monday(10, 0) + std::chrono::seconds(offset);
  std::vector<SystemTime> cycles{begins - 60s, begins - 30s, begins};
  for (int after = 0; after < 3; ++after) {
    cycles.push_back(begins + std::chrono::seconds(30 + suspend) + after * 30s);
  }
  return cycles;
}

TEST_F(SchedulerLoopTest, NoSuspendOf31To60SecondsAroundTheMinuteMissesIt) {
  // Thousands of runs: no store on disk, and the print lines counted as they come.
  shell_.store_error = "not kept";
  std::size_t prints = 0;
  shell_.on_call = [&](const ShellCall& call) {
    if (call.first.starts_with("[Scheduler] 触发定时打印: ")) ++prints;
  };
  std::vector<std::string> missed_or_repeated;
  for (int suspend = 31; suspend <= 60; ++suspend) {
    // From the suspended sleep ending at 10:00:00 to it beginning at 10:00:59.
    for (int offset = -(30 + suspend); offset < 60; ++offset) {
      prints = 0;
      run_cycles(schedule("10:00"), cycles_with_suspend(offset, suspend));
      // Exactly one print is required, so both a missed minute and a repeated print in the same
      // minute are listed.
      if (prints != 1) {
        missed_or_repeated.push_back(std::to_string(suspend) + " s from " +
                                     std::to_string(offset) + " s: " + std::to_string(prints));
      }
    }
  }
  shell_.on_call = nullptr;
  EXPECT_EQ(missed_or_repeated, std::vector<std::string>{});
}

// Central European time: on 30 March 2025 the clocks go from 02:00 to 03:00, on 26 October 2025
// from 03:00 back to 02:00. Cycles every 30 seconds of real time through the change.
std::vector<SystemTime> cycles_through(SystemTime from, std::chrono::minutes span) {
  std::vector<SystemTime> cycles;
  // The end is inclusive, so a 10-minute span gives 21 instants. The steps are 30 seconds of
  // system time, so local time jumps or repeats an hour within the list.
  for (auto at = from; at <= from + span; at += 30s) cycles.push_back(at);
  return cycles;
}

TEST_F(SchedulerLoopTest, EachSundayScheduleRunsOnceOnBothDaylightSavingDays) {
  const auto spring = cycles_through(local_time(2025, 3, 30, 1, 58, 10), 10min);
  const auto autumn = cycles_through(local_time(2025, 10, 26, 1, 55, 10), 130min);
  struct Case {
    const char* time;
    const std::vector<SystemTime>& cycles;
    std::string key;
  };
  // Each case expects exactly one print and a key built from the raw text. This includes 2:00–2:59
  // in spring, which local time skips, and 2:00–2:59 in autumn, which local time shows twice.
  const Case cases[] = {
      {"1:59", spring, "2025-03-30|P|D.pdf|1:59"},
      {"2:00", spring, "2025-03-30|P|D.pdf|2:00"},  // a local time that never comes
      {"2:30", spring, "2025-03-30|P|D.pdf|2:30"},
      {"2:59", spring, "2025-03-30|P|D.pdf|2:59"},
      {"3:00", spring, "2025-03-30|P|D.pdf|3:00"},
      {"3:05", spring, "2025-03-30|P|D.pdf|3:05"},
      {"1:59", autumn, "2025-10-26|P|D.pdf|1:59"},
      {"2:00", autumn, "2025-10-26|P|D.pdf|2:00"},  // a local time that comes twice
      {"2:30", autumn, "2025-10-26|P|D.pdf|2:30"},
      {"2:59", autumn, "2025-10-26|P|D.pdf|2:59"},
      {"3:00", autumn, "2025-10-26|P|D.pdf|3:00"},
  };
  for (const auto& c : cases) {
    // The season is told apart by comparing the address of the referenced vector, since both are
    // held by reference.
    SCOPED_TRACE(std::string(c.time) + (&c.cycles == &spring ? " in spring" : " in autumn"));
    const std::size_t before = triggered().size();
    run_cycles(schedule(c.time, kSunday), c.cycles);
    EXPECT_EQ(triggered().size() - before, 1u);
    EXPECT_EQ(loop_state_->last_run_key(), c.key);
  }
}

TEST_F(SchedulerLoopTest, ASuspendInTheHourThatComesTwiceStillPrintsOnce) {
  // 02:29:30 summer time, then the same local time in winter time an hour later.
  const SystemTime first_half_past_two = local_time(2025, 10, 26, 1, 29, 30) + 1h;
  const SystemTime second_half_past_two = first_half_past_two + 1h;
  // In the first case a 90-second gap crosses the first 02:30, and the second 02:30 then falls on
  // the same date and text, so the stored key blocks it. In the second case the minute is reached
  // normally, and the later pass over the second 02:30 is blocked the same way.
  const std::pair<const char*, std::vector<SystemTime>> cases[] = {
      {"over the first 02:30",
       {first_half_past_two, first_half_past_two + 90s, second_half_past_two,
        second_half_past_two + 30s, second_half_past_two + 60s}},
      {"over the second 02:30",
       {first_half_past_two, first_half_past_two + 30s, first_half_past_two + 60s,
        second_half_past_two, second_half_past_two + 90s}},
  };
  for (const auto& [name, cycles] : cases) {
    SCOPED_TRACE(name);
    const std::size_t before = triggered().size();
    run_cycles(schedule("2:30", kSunday), cycles);
    EXPECT_EQ(triggered().size() - before, 1u);
  }
}

TEST_F(SchedulerLoopTest, ARecordThatCannotRunDoesNothing) {
  SchedulerConfig no_printer = schedule("10:00"), no_document = schedule("10:00"),
                  inactive = schedule("10:00");
  no_printer.printer.clear();
  no_document.document.clear();
  inactive.is_active = false;
  // Each record is in its target minute for two cycles. Each run must write only the stop line, no
  // error, and no key to the store.
  for (const auto& config : {no_printer, no_document, inactive}) {
    run_cycles(config, {monday(10, 0), monday(10, 0, 30)});
  }
  EXPECT_EQ(lines("stdout"), std::vector<std::string>(3, "[Scheduler] 调度器已停止"));
  EXPECT_TRUE(lines("stderr").empty());
  EXPECT_EQ(stored("last_scheduled_run_key"), Json());
}

TEST_F(SchedulerLoopTest, ADueRunIsRecordedBeforeItsPrintAndWritesItsLines) {
  Json key_at_print;
  // The store file is read at the moment the trigger line is written. This proves the key is saved
  // before the print is started.
  shell_.on_call = [&](const ShellCall& call) {
    if (call.first.starts_with("[Scheduler] 触发定时打印")) {
      key_at_print = Json::parse(read_text_file(store_path()))["last_scheduled_run_key"];
    }
  };
  // The second cycle is still inside 10:00, and the key saved by the first cycle blocks it.
  run_cycles(schedule("10:00"), {monday(10, 0, 10), monday(10, 0, 40)});
  shell_.on_call = nullptr;

  EXPECT_EQ(key_at_print, "2025-03-03|P|D.pdf|10:00");
  EXPECT_EQ(loop_state_->last_run_key(), "2025-03-03|P|D.pdf|10:00");
  EXPECT_EQ(lines("stdout"),
            (std::vector<std::string>{"[Scheduler] 触发定时打印: printer=P, doc=D.pdf, time=10:00",
                                      "[Scheduler] 调度器已停止"}));
  // The document is not in "resources", so the print fails and is not tried again.
  ASSERT_EQ(lines("stderr").size(), 1u);
  EXPECT_TRUE(lines("stderr")[0].starts_with("[Scheduler] 定时打印失败: ")) << lines("stderr")[0];
}

TEST_F(SchedulerLoopTest, ARunAlreadyRecordedIsNotPrintedAgain) {
  // A key equal to the one this cycle would build blocks the print.
  last_run_key_ = "2025-03-03|P|D.pdf|10:00";
  run_cycles(schedule("10:00"), {monday(10, 0)});
  EXPECT_TRUE(triggered().empty());

  last_run_key_ = "2025-03-03|P|D.pdf|10:0";  // the same time written otherwise is another run
  run_cycles(schedule("10:00"), {monday(10, 0)});
  EXPECT_EQ(triggered().size(), 1u);
}

TEST_F(SchedulerLoopTest, AnUnsavedRunKeyIsReportedAndThePrintGoesAhead) {
  // The store failure is only reported. The key still goes into memory and the print goes ahead.
  shell_.store_error = "disk gone";
  run_cycles(schedule("10:00"), {monday(10, 0), monday(10, 0, 30)});
  EXPECT_EQ(triggered().size(), 1u);  // the key in memory stops the second cycle
  ASSERT_FALSE(lines("stderr").empty());
  EXPECT_EQ(lines("stderr")[0], "[Scheduler] 保存定时执行标记失败: 打开 store 失败: disk gone");
}

TEST_F(SchedulerLoopTest, APrinterChangedAfterTodaysRun) {
  // Editing the printer changes the run key, so a cycle still in the target minute sees a run that
  // has not been recorded yet.
  auto change_printer_after_first_cycle = [&](std::size_t cycle) {
    if (cycle == 0) loop_state_->edit_config([](SchedulerConfig& c) { c.printer = "Q"; });
  };
  // Still in the target minute: the new key is due at once.
  run_cycles(schedule("10:00"), {monday(10, 0), monday(10, 0, 30)},
             change_printer_after_first_cycle);
  EXPECT_EQ(triggered(),
            (std::vector<std::string>{"[Scheduler] 触发定时打印: printer=P, doc=D.pdf, time=10:00",
                                      "[Scheduler] 触发定时打印: printer=Q, doc=D.pdf, time=10:00"}));
  // Past the minute 30 seconds later, with no sleep between: not due.
  run_cycles(schedule("10:00"), {monday(10, 0, 45), monday(10, 1, 15)},
             change_printer_after_first_cycle);
  EXPECT_EQ(triggered().size(), 3u);
}

TEST_F(SchedulerTest, RestoreStartsAThreadOnlyForARunnableRecord) {
  struct Case {
    const char* name;
    Json stored;
    bool thread;
    bool running;
    SchedulerConfig config;
  };
  const SchedulerConfig active{"P", "D.pdf", "10:00", kMonday, true};
  SchedulerConfig no_printer = active;
  no_printer.printer.clear();
  SchedulerConfig inactive = active;
  inactive.is_active = false;
  Json missing_field = scheduler_config_to_value(active);
  missing_field.erase("is_active");
  // A thread is started only for an active record that has both a printer and a document. The
  // running flag follows `is_active` alone, which is why "no printer" is running without a thread.
  // A record missing a field reads as the default config.
  const Case cases[] = {
      {"active", {{"scheduler_config", scheduler_config_to_value(active)}}, true, true, active},
      {"no printer",
       {{"scheduler_config", scheduler_config_to_value(no_printer)}},
       false,
       true,
       no_printer},
      {"inactive", {{"scheduler_config", scheduler_config_to_value(inactive)}}, false, false,
       inactive},
      {"unreadable", {{"scheduler_config", missing_field}}, false, false, SchedulerConfig{}},
      {"absent", Json::object(), false, false, SchedulerConfig{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    write_text_file(folder.path() / "data" / "app-data.json", c.stored.dump());
    FakeShell shell(folder.path() / "data");
    // Held sleepers keep the restored thread in its first sleep until `end_scheduler_threads`
    // releases it, so the checks run while it is alive.
    shell.fake_clock.hold_sleepers(true);
    shell.fake_clock.set_now(monday(8, 0));
    restore_scheduler(shell);
    const auto state = shell.state().get<SchedulerState>();
    EXPECT_EQ(state->config(), c.config);
    EXPECT_EQ(is_running(*state), c.running);
    // Only a restore that starts a thread writes a line, the restore notice.
    EXPECT_EQ(shell.calls_of("stdout").size(), c.thread ? 1u : 0u);
    if (c.thread) {
      EXPECT_EQ(shell.calls_of("stdout")[0].first, "[Scheduler] 已从持久化配置恢复调度器");
      EXPECT_EQ(state->generation(), 1u);
      EXPECT_TRUE(shell.fake_clock.wait_for_sleeps(1));
    }
    // Threads are ended inside each case, before its shell and folder go out of scope.
    ASSERT_TRUE(end_scheduler_threads(shell));
  }
}

TEST_F(SchedulerTest, RestoreTakesTheLastRunKeyOnlyFromAString) {
  // Only a JSON string becomes the remembered key. A null, a number or an array holding the same
  // text all leave it unset.
  const std::pair<Json, std::optional<std::string>> cases[] = {
      {"2025-03-03|P|D.pdf|10:00", "2025-03-03|P|D.pdf|10:00"},
      {Json(nullptr), std::nullopt},
      {Json(5), std::nullopt},
      {Json::array({"2025-03-03|P|D.pdf|10:00"}), std::nullopt},
  };
  for (const auto& [stored_key, expected] : cases) {
    TempDir folder;
    write_text_file(folder.path() / "app-data.json",
                    Json{{"last_scheduled_run_key", stored_key}}.dump());
    FakeShell shell(folder.path());
    restore_scheduler(shell);
    EXPECT_EQ(shell.state().get<SchedulerState>()->last_run_key(), expected) << stored_key;
  }
  // When the store cannot be read, the restore keeps the default config and writes nothing to any
  // channel.
  shell_.store_error = "no store";
  restore_scheduler(shell_);
  EXPECT_EQ(state()->config(), SchedulerConfig{});
  EXPECT_TRUE(shell_.calls().empty());
}

TEST_F(SchedulerTest, AStopDuringSleepEndsTheThreadWithoutAPrint) {
  seed_store({{"scheduler_config", scheduler_config_to_value(schedule("10:00"))}});
  shell_.fake_clock.set_now(monday(9, 59, 45));
  // The restored thread's first cycle at 09:59:45 is not due, so it goes straight to sleep.
  restore_scheduler(shell_);
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(1));

  // The stop is requested while the thread is asleep. It is seen on waking before the due check,
  // so there is no print and no second sleep.
  state()->request_stop();
  shell_.fake_clock.advance(30s);  // wakes at 10:00:15, a due minute
  ASSERT_TRUE(shell_.wait_for_threads());
  EXPECT_EQ(lines("stdout"), (std::vector<std::string>{"[Scheduler] 已从持久化配置恢复调度器",
                                                       "[Scheduler] 调度器已停止"}));
  EXPECT_EQ(shell_.fake_clock.sleeps_begun(), 1u);
}

TEST_F(SchedulerTest, ANewerThreadMakesTheOlderOneEndAtItsNextWakeUp) {
  shell_.fake_clock.set_now(monday(9, 0));
  // No record is stored, so the restore starts no thread. Both threads below come from
  // `start_scheduler_thread`.
  restore_scheduler(shell_);
  const auto state = this->state();
  for (int thread = 0; thread < 2; ++thread) {
    state->edit_config([](SchedulerConfig& c) { c = schedule("10:00"); });
    start_scheduler_thread(shell_, state);
    ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(thread + 1));
  }
  EXPECT_EQ(state->generation(), 2u);

  // One advance wakes both threads. The older one ends with the stop line, and the newer one runs
  // its cycle and sleeps again, which is the third sleep.
  shell_.fake_clock.advance(30s);
  ASSERT_TRUE(shell_.wait_for_thread_count(1));
  ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(3));  // the newer one sleeps again
  EXPECT_EQ(lines("stdout"), std::vector<std::string>{"[Scheduler] 调度器已停止"});
}

// The one run on the system's clock: the first cycle comes at once and prints a run of the
// current minute; a stop ends the thread at its next wake-up, 30 seconds on.
TEST_F(SchedulerTest, TheRealClockRunsTheFirstCycleAtOnceAndWakesEvery30Seconds) {
  shell_.real_clock = true;
  restore_scheduler(shell_);
  const LocalCalendar now = shell_.clock().to_local_calendar(shell_.clock().now());
  char time[8];
  // The print time is built the way the parser accepts it: the hour unpadded and the minute two
  // digits, for example "9:05". Eight bytes hold "23:59" and the terminator.
  std::snprintf(time, sizeof time, "%d:%02d", now.hour, now.minute);
  state()->edit_config([&](SchedulerConfig& c) {
    c = {"P", "D.pdf", time, {true, true, true, true, true, true, true}, true};
  });
  const auto started = std::chrono::steady_clock::now();
  start_scheduler_thread(shell_, state());
  // The test polls for at most 50 × 20 ms = 1 second. The first cycle must print without any wait.
  for (int i = 0; i < 50 && triggered().empty(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(triggered().size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  state()->request_stop();
  ASSERT_TRUE(shell_.wait_for_threads(40s));
  const auto waited = std::chrono::steady_clock::now() - started;
  // The stop is seen only at the next wake-up, 30 seconds after the first cycle. The bounds leave
  // room for scheduling delays.
  EXPECT_GE(waited, 29s);
  EXPECT_LT(waited, 40s);
  EXPECT_EQ(lines("stdout").back(), "[Scheduler] 调度器已停止");
}

}  // namespace
}  // namespace tavelin::testing
