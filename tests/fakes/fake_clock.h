#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "os/clock.h"

namespace tavelin::testing {

// A clock that moves only when told to, or when someone sleeps on it. Local dates come from the
// process's time zone (tests set TZ), so calendar rules are the real ones.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(SystemTime start = SystemTime{});

  SystemTime now() override;
  std::chrono::steady_clock::time_point steady_now() override;
  LocalCalendar to_local_calendar(SystemTime instant) override;
  std::optional<SystemTime> from_local_calendar(const LocalCalendar& local) override;
  void sleep_for(std::chrono::milliseconds span) override;

  void set_now(SystemTime instant);  // moves the wall clock only, like a clock adjustment
  void advance(std::chrono::milliseconds span);  // moves both clocks, like time passing

 private:
  std::mutex mutex_;
  SystemTime wall_;
  std::chrono::steady_clock::time_point steady_{};
  SystemClock system_;
};

// An instant from a local date and time of day in the process's time zone.
SystemTime local_time(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace tavelin::testing
