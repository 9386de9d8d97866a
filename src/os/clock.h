#pragma once

#include <chrono>
#include <optional>

namespace tavelin {

// A local date and time of day, as the local time zone gives it for one instant.
struct LocalCalendar {
  int year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 3;  // 0 is Monday, 6 is Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

using SystemTime = std::chrono::system_clock::time_point;

// Time as the program sees it. The real clock reads the system; tests put in one they move by hand,
// so that a week of schedule runs takes no time.
class Clock {
 public:
  virtual ~Clock() = default;

  // The wall clock (UTC instant); may lie before 1970 on a misconfigured machine.
  virtual SystemTime now() = 0;

  // A clock that no change of wall time or time zone moves; for measuring gaps.
  virtual std::chrono::steady_clock::time_point steady_now() = 0;

  // The local date and time of day of an instant.
  virtual LocalCalendar to_local_calendar(SystemTime instant) = 0;

  // The instant of a local date and time of day, or none when that local time does not exist or
  // is ambiguous (a daylight-saving change).
  virtual std::optional<SystemTime> from_local_calendar(const LocalCalendar& local) = 0;

  virtual void sleep_for(std::chrono::milliseconds span) = 0;
};

// The operating system's clocks and time zone.
class SystemClock final : public Clock {
 public:
  SystemTime now() override;
  std::chrono::steady_clock::time_point steady_now() override;
  LocalCalendar to_local_calendar(SystemTime instant) override;
  std::optional<SystemTime> from_local_calendar(const LocalCalendar& local) override;
  void sleep_for(std::chrono::milliseconds span) override;
};

}  // namespace tavelin
