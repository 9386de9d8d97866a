#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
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

  // Off (the default): a sleep moves both clocks on at once. On: a sleeper waits until
  // advance() has moved the clocks past its wake-up, so threads sleep until the test says.
  // Turning it off again ends the sleeps it holds in the same way, each as if its span had passed.
  void hold_sleepers(bool hold);
  // Waits until `count` sleeps have begun in all, counting from the clock's creation.
  bool wait_for_sleeps(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(30));
  std::size_t sleeps_begun();

  // Called after every sleep, on the sleeper's thread, with the number of sleeps begun before
  // this one; a test sets the time for the next cycle or stops the sleeper's loop there. Set it
  // before any thread sleeps.
  std::function<void(std::size_t)> on_wake;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  SystemTime wall_;
  std::chrono::steady_clock::time_point steady_{};
  bool hold_ = false;
  std::size_t sleeps_ = 0;
  SystemClock system_;
};

// An instant from a local date and time of day in the process's time zone.
SystemTime local_time(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace tavelin::testing
