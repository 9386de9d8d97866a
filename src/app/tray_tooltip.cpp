/*
 * Builds the tray tooltip from the title, a timer status line and, for an active schedule, the
 * month, day, time and printer of its next run, all within 63 code points. update_tray_tooltip
 * copies the config from SchedulerState. next_run_line finds the next selected weekday and sets
 * its local time through the Clock, and compose_tooltip fits the lines.
 * manage_tray_tooltip_refresh stores update_tray_tooltip as managed TooltipRefresh state, so other
 * parts can trigger a refresh.
 */
#include "app/tray_tooltip.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "base/texts.h"
#include "base/tooltip_refresh.h"
#include "os/utf8.h"
#include "scheduler/print_time.h"
#include "scheduler/scheduler_state.h"

namespace tavelin {
namespace {

// Counted in code points by utf8_length, not in bytes.
constexpr std::size_t kTooltipLimit = 63;
constexpr std::size_t kSeparatorLength = 2;  // "\r\n"

// Days from weekday `today` to the next selected one: 0 when today is selected and the time is
// still ahead, else 1 to 7 (7 is the same weekday a week later).
int days_until_next_run(const std::vector<int>& selected, int today, bool time_ahead) {
  auto is_selected = [&](int day) {
    return std::find(selected.begin(), selected.end(), day) != selected.end();
  };
  if (is_selected(today) && time_ahead) return 0;
  // With {0, 3} selected on day 3 after the time has passed, the loop checks days 4, 5 and 6,
  // stops at 0, and returns 4. With only today selected, it stops at 7. next_run_line returns
  // early on an empty selection.
  int days = 1;
  while (days < 7 && !is_selected((today + days) % 7)) ++days;
  return days;
}

// Sets one field of the local time of day; none when that local time does not exist or is
// ambiguous.
template <class Field>
std::optional<SystemTime> with_local_field(Clock& clock, SystemTime instant, Field field,
                                           int value) {
  // Changing one field and converting back lets the Clock decide whether that local time exists,
  // for example inside a daylight-saving gap.
  LocalCalendar local = clock.to_local_calendar(instant);
  local.*field = value;
  return clock.from_local_calendar(local);
}

// The candidate day at `target` minutes after midnight, set field by field; the candidate
// unchanged when any field has no single local time.
SystemTime at_time_of_day(Clock& clock, SystemTime candidate, std::uint64_t target) {
  // A target of 24:00 or later leaves the candidate's current time of day unchanged.
  if (target >= 24 * 60) return candidate;
  // Each field is set on the previous result: hour, then minute, then seconds set to zero. For
  // example, target 605 gives hour 10 and minute 5.
  auto hour = with_local_field(clock, candidate, &LocalCalendar::hour, static_cast<int>(target / 60));
  if (!hour) return candidate;
  auto minute = with_local_field(clock, *hour, &LocalCalendar::minute, static_cast<int>(target % 60));
  if (!minute) return candidate;
  auto second = with_local_field(clock, *minute, &LocalCalendar::second, 0);
  return second ? *second : candidate;
}

// "MM-DD HH:MM printer" of the schedule's next run, when it has one.
std::optional<std::string> next_run_line(Clock& clock, const SchedulerConfig& config) {
  // An inactive schedule or one without a printer gives no line, so the tooltip then has at most
  // two lines.
  if (!config.is_active || config.printer.empty()) return std::nullopt;
  const auto selected = selected_weekdays(config.weekdays);
  if (selected.empty()) return std::nullopt;
  const auto time = parse_print_time_prefix(config.print_time);
  if (!time) return std::nullopt;

  // Minutes after midnight, so 10:00 gives 600; computing in 64 bits keeps the product from
  // overflowing.
  const std::uint64_t target = std::uint64_t{time->hour} * 60 + time->minute;
  const SystemTime now = clock.now();
  const LocalCalendar today = clock.to_local_calendar(now);
  const auto now_minutes = static_cast<std::uint64_t>(today.hour * 60 + today.minute);
  // The comparison is strict: at exactly the print time, today no longer counts.
  const int days = days_until_next_run(selected, today.weekday, now_minutes < target);
  // The candidate is now plus whole days and keeps now's time of day. If at_time_of_day cannot set
  // the target, the line shows that day at the current time.
  const SystemTime candidate = now + std::chrono::days(days);
  const LocalCalendar run = clock.to_local_calendar(at_time_of_day(clock, candidate, target));

  // 32 bytes hold "MM-DD HH:MM " with room to spare, and snprintf truncates rather than overflows.
  char when[32];
  std::snprintf(when, sizeof when, "%02d-%02d %02d:%02d ", run.month, run.day, run.hour,
                run.minute);
  return when + config.printer;
}

}  // namespace

// Example with a title of 7 code points, a status of 20 and a next-run line of 40. The status fits
// (7 + 20 + 2 = 29). The next line does not (71 > 63), so it is cut to 63 − 2 − 29 = 32 code
// points, for 63 in total.
std::string compose_tooltip(std::string_view title, std::string_view status_line,
                            const std::optional<std::string>& next_run_line) {
  std::string text(title);
  std::size_t used = utf8_length(title);

  const std::size_t status_length = utf8_length(status_line);
  // A status line that does not fit is dropped whole, and the next-run line is then measured
  // against the title alone.
  if (used + status_length + kSeparatorLength <= kTooltipLimit) {
    text += "\r\n";
    text += status_line;
    used += status_length + kSeparatorLength;
  }

  if (!next_run_line) return text;
  const std::size_t next_length = utf8_length(*next_run_line);
  if (used + next_length + kSeparatorLength <= kTooltipLimit) {
    return text + "\r\n" + *next_run_line;
  }
  // `room` is unsigned and wraps when used + 2 exceeds 63. The first half of the condition below
  // keeps such a value from being used.
  const std::size_t room = kTooltipLimit - kSeparatorLength - used;
  // A cut line shorter than five code points is left out instead.
  if (used + kSeparatorLength < kTooltipLimit && room > 4) {
    return text + "\r\n" + utf8_prefix(*next_run_line, room);
  }
  return text;
}

std::vector<int> selected_weekdays(const std::array<bool, 7>& weekdays) {
  std::vector<int> selected;
  for (int day = 0; day < 7; ++day) {
    if (weekdays[day]) selected.push_back(day);
  }
  return selected;
}

void update_tray_tooltip(Shell& app) {
  // Without SchedulerState, the status reads unknown and no next-run line is made.
  std::string_view status_key = "backend.trayUnknown";
  std::optional<SchedulerConfig> snapshot;
  if (const auto state = app.state().try_get<SchedulerState>()) {
    status_key = is_running(*state) ? "backend.trayEnabled" : "backend.trayDisabled";
    // `snapshot` holds its own copy of the config, so the next-run line is computed from one
    // value.
    snapshot = state->config();
  }
  const std::string status_line =
      translate(app, "backend.trayTimer") + ": " + translate(app, status_key);
  const auto next_line = snapshot ? next_run_line(app.clock(), *snapshot) : std::nullopt;
  app.set_tray_tooltip(kTrayId,
                       compose_tooltip(translate(app, "backend.appTitle"), status_line, next_line));
}

void manage_tray_tooltip_refresh(Shell& app) {
  // An existing TooltipRefresh is kept, whatever function it holds.
  if (app.state().try_get<TooltipRefresh>()) return;
  app.state().manage(std::make_shared<TooltipRefresh>(TooltipRefresh{update_tray_tooltip}));
}

}  // namespace tavelin
