#include "scheduler/scheduler_loop.h"

#include <chrono>
#include <cstdio>
#include <tuple>

#include "base/store_keys.h"
#include "base/texts.h"
#include "scheduler/scheduled_print.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;

constexpr auto kCyclePeriod = 30s;
// A longer gap between two cycles means the computer slept, so a missed run may be made up.
constexpr auto kCatchUpGap = 91s;
constexpr std::uint32_t kCatchUpMinutes = 120;

Status persist_run_key(Shell& app, const std::string& key) {
  auto store = app.open_store(kStoreFile);
  if (!store) return failure(translate(app, "backend.errorOpenStore", {{"err", store.error()}}));
  (*store)->set(kLastRunKeyStoreKey, Json(key));
  if (auto saved = (*store)->save(); !saved) {
    return failure(translate(app, "backend.errorSaveStore", {{"err", saved.error()}}));
  }
  return {};
}

bool catch_up_allowed(bool first, SystemTime last_check, SystemTime now) {
  if (first) return true;
  // Wall-clock instants: a suspended computer's gap shows there, and no time-zone change moves them.
  return std::chrono::duration_cast<std::chrono::seconds>(now - last_check) >= kCatchUpGap;
}

std::uint32_t minute_of_day(const LocalCalendar& local) {
  return static_cast<std::uint32_t>(local.hour * 60 + local.minute);
}

// Whether the local time went over the start of `time`'s minute today between the previous
// cycle and this one. A suspend shorter than the catch-up gap can still carry the clock over a
// whole minute, and the clock put forward for summer time skips an hour of minutes in one cycle.
// A clock put back passes over nothing.
bool passed_over(HourMinute time, const LocalCalendar& previous, const LocalCalendar& now) {
  const auto date = [](const LocalCalendar& c) { return std::tuple(c.year, c.month, c.day); };
  const std::uint32_t target = time.hour * 60 + time.minute;
  if (date(previous) > date(now) || target > minute_of_day(now)) return false;
  return date(previous) < date(now) || minute_of_day(previous) < target;
}

void run_print(Shell& app, const SchedulerConfig& config) {
  app.print_stdout("[Scheduler] 触发定时打印: printer=" + config.printer + ", doc=" +
                   config.document + ", time=" + config.print_time);
  if (auto started = start_scheduled_print(app, config.printer, config.document); !started) {
    app.print_stderr("[Scheduler] 定时打印失败: " + started.error());
    return;
  }
  app.print_stdout("[Scheduler] 定时打印任务已提交");
}

// One cycle of a runnable record at `now`; the previous cycle was at `last_check`.
void run_cycle(Shell& app, SchedulerState& state, const SchedulerConfig& config, SystemTime now,
               SystemTime last_check, bool catch_up) {
  const LocalCalendar local = app.clock().to_local_calendar(now);
  if (local.weekday < 0 || local.weekday > 6 || !config.weekdays[local.weekday]) return;
  const auto time = parse_print_time(config.print_time);
  if (!time) return;
  const bool missed = passed_over(*time, app.clock().to_local_calendar(last_check), local);
  if (!is_due(*time, local, catch_up || missed)) return;

  const std::string key = run_key(local, config);
  if (!state.record_run_key(key)) return;
  // Recorded before the print: a crash or restart during it must not print the run again.
  if (auto saved = persist_run_key(app, key); !saved) {
    app.print_stderr("[Scheduler] " +
                     translate(app, "backend.errorSaveScheduledRunKey", {{"err", saved.error()}}));
  }
  run_print(app, config);
}

}  // namespace

std::string run_key(const LocalCalendar& date, const SchedulerConfig& config) {
  char day[32];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year, date.month, date.day);
  return std::string(day) + "|" + config.printer + "|" + config.document + "|" +
         config.print_time;
}

bool is_due(HourMinute time, const LocalCalendar& now, bool catch_up) {
  const std::uint32_t target = time.hour * 60 + time.minute;
  const std::uint32_t current = minute_of_day(now);
  if (current == target) return true;
  return catch_up && current > target && current - target <= kCatchUpMinutes;
}

void scheduler_loop(Shell& app, std::shared_ptr<SchedulerState> state, std::uint64_t generation) {
  Clock& clock = app.clock();
  SystemTime last_check = clock.now();
  for (bool first = true;; first = false) {
    if (!state->is_current(generation)) {
      app.print_stdout("[Scheduler] 调度器已停止");
      return;
    }
    const SchedulerConfig config = state->config();
    if (is_runnable(config)) {
      const SystemTime now = clock.now();
      run_cycle(app, *state, config, now, last_check, catch_up_allowed(first, last_check, now));
      last_check = now;
    } else {
      last_check = clock.now();
    }
    clock.sleep_for(kCyclePeriod);
  }
}

}  // namespace tavelin
