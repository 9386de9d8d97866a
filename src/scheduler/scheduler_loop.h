#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/clock.h"
#include "scheduler/print_time.h"
#include "scheduler/scheduler_state.h"

namespace tavelin {

// Marks one scheduled run: the local date, then the printer, document and print time exactly as
// configured, joined by "|", as in "2025-03-03|P|D.pdf|10:00".
std::string run_key(const LocalCalendar& date, const SchedulerConfig& config);

// A run at `time` is due in its own minute, or up to 120 minutes later when catching up; never
// before it, so a run missed before midnight is not made up after it.
bool is_due(HourMinute time, const LocalCalendar& now, bool catch_up);

// The scheduler thread's body: a cycle every 30 seconds, the first at once, until a stop or a
// newer thread makes `generation` stale. A run is caught up (within the 120 minutes) in a
// thread's first cycle, after a gap of 91 seconds or more, and when the local time passed over
// its minute since the previous cycle; its run key keeps it to one print. Time, calendar and
// sleep come from the shell's clock.
void scheduler_loop(Shell& app, std::shared_ptr<SchedulerState> state, std::uint64_t generation);

}  // namespace tavelin
