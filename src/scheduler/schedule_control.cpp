/*
 * Carries out the pages' schedule commands on the shared SchedulerState. Each command edits the
 * config inside edit_config, saves it with save_scheduler_config, then refreshes the tray tooltip,
 * logs a line and answers with a translated message. Start and stop also drive the scheduler
 * thread and start at login. update changes only the values and leaves is_active as it is.
 */
#include "scheduler/schedule_control.h"

#include "base/texts.h"
#include "base/tooltip_refresh.h"
#include "scheduler/scheduler_state.h"

namespace tavelin {
namespace {

std::array<bool, 7> seven_days(const std::vector<bool>& weekdays) {
  std::array<bool, 7> days{};
  // At most seven entries are copied; days not sent stay false. With three entries, Monday to
  // Wednesday take the sent values and the other days are off.
  for (std::size_t i = 0; i < days.size() && i < weekdays.size(); ++i) days[i] = weekdays[i];
  return days;
}

// Replaces the schedule's values in one lock section; `activate` also switches it on.
void set_schedule(SchedulerState& state, const std::string& printer, const std::string& document,
                  const std::string& print_time, const std::vector<bool>& weekdays,
                  bool activate) {
  state.edit_config([&](SchedulerConfig& config) {
    config.printer = printer;
    config.document = document;
    config.print_time = print_time;
    config.weekdays = seven_days(weekdays);
    if (activate) config.is_active = true;
  });
}

}  // namespace

Result<std::string> start_scheduler(Shell& app, const std::string& printer,
                                    const std::string& document, const std::string& print_time,
                                    const std::vector<bool>& weekdays) {
  const auto state = app.state().get<SchedulerState>();
  // A running scheduler is asked to stop before the values change; a new thread with the new
  // values is started below.
  if (is_running(*state)) state->request_stop();
  set_schedule(*state, printer, document, print_time, weekdays, /*activate=*/true);
  // When the save fails, the function returns before starting a thread, but the state in memory
  // already holds the new values with is_active set.
  if (auto saved = save_scheduler_config(app, state->config()); !saved) {
    return failure(saved.error());
  }
  start_scheduler_thread(app, state);
  (void)enable_autostart(app);  // the schedule runs on without start at login
  refresh_tray_tooltip(app);
  app.print_stdout("[Scheduler] 定时调度器已启动");
  return translate(app, "backend.schedulerStarted");
}

Result<std::string> stop_scheduler(Shell& app) {
  const auto state = app.state().get<SchedulerState>();
  // The stop is requested even when nothing is running, and is_active is cleared in memory before
  // the save.
  state->request_stop();
  state->edit_config([](SchedulerConfig& config) { config.is_active = false; });
  if (auto saved = save_scheduler_config(app, state->config()); !saved) {
    return failure(saved.error());
  }
  (void)disable_autostart(app);
  refresh_tray_tooltip(app);
  app.print_stdout("[Scheduler] 定时调度器已停止");
  return translate(app, "backend.schedulerStopped");
}

Result<std::string> update_scheduler_config(Shell& app, const std::string& printer,
                                            const std::string& document,
                                            const std::string& print_time,
                                            const std::vector<bool>& weekdays) {
  const auto state = app.state().get<SchedulerState>();
  // With activate false, is_active keeps its current value and no thread is started or stopped.
  set_schedule(*state, printer, document, print_time, weekdays, /*activate=*/false);
  if (auto saved = save_scheduler_config(app, state->config()); !saved) {
    return failure(saved.error());
  }
  refresh_tray_tooltip(app);
  app.print_stdout("[Scheduler] 调度器配置已更新");
  return translate(app, "backend.schedulerConfigUpdated");
}

SchedulerConfig get_scheduler_config(Shell& app) {
  return app.state().get<SchedulerState>()->config();
}

}  // namespace tavelin
