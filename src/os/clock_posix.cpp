/*
 * POSIX clock: now and steady_now read the standard library clocks. Conversions between instants
 * and local readings go through localtime_r and mktime in the process's time zone.
 */
#include "os/clock.h"

#include <ctime>
#include <thread>

namespace tavelin {

SystemTime SystemClock::now() { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point SystemClock::steady_now() {
  return std::chrono::steady_clock::now();
}

LocalCalendar SystemClock::to_local_calendar(SystemTime instant) {
  // Flooring rounds instants before 1970 down, so half a second before the epoch reads as
  // 23:59:59, not 00:00:00.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch());
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_wday counts from Sunday; adding 6 modulo 7 makes Monday 0 and Sunday 6.
  return LocalCalendar{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, (tm.tm_wday + 6) % 7,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

std::optional<SystemTime> SystemClock::from_local_calendar(const LocalCalendar& local) {
  // Resolve the local time once as standard time and once as daylight time: a time that exists
  // exactly once gives one instant whose local reading is the asked one.
  std::optional<std::time_t> found;
  for (const int dst : {0, 1}) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = dst;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) continue;
    std::tm back{};
    localtime_r(&t, &back);
    const bool same = back.tm_year == local.year - 1900 && back.tm_mon == local.month - 1 &&
                      back.tm_mday == local.day && back.tm_hour == local.hour &&
                      back.tm_min == local.minute && back.tm_sec == local.second;
    // When mktime moves the time, as for one in a daylight gap, the reading differs and this
    // resolution is dropped.
    if (!same) continue;
    if (found && *found != t) return std::nullopt;  // ambiguous
    found = t;
  }
  if (!found) return std::nullopt;
  return std::chrono::system_clock::from_time_t(*found);
}

void SystemClock::sleep_for(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

}  // namespace tavelin
