/*
 * A test clock holding a wall time and a steady time under one mutex: advance and sleep_for move
 * both, set_now moves the wall time alone. Calendar conversions go to a real SystemClock. Each
 * sleep is counted and signals the condition variable, so a test can wait for a sleeper to arrive,
 * and with holding on a sleeper blocks until advance passes its wake-up or holding ends.
 */
#include "fakes/fake_clock.h"

#include <stdexcept>

namespace tavelin::testing {

FakeClock::FakeClock(SystemTime start) : wall_(start) {}

SystemTime FakeClock::now() {
  std::lock_guard lock(mutex_);
  return wall_;
}

// The steady time starts at the steady clock's zero whatever start was given.
std::chrono::steady_clock::time_point FakeClock::steady_now() {
  std::lock_guard lock(mutex_);
  return steady_;
}

LocalCalendar FakeClock::to_local_calendar(SystemTime instant) {
  return system_.to_local_calendar(instant);
}

std::optional<SystemTime> FakeClock::from_local_calendar(const LocalCalendar& local) {
  return system_.from_local_calendar(local);
}

void FakeClock::sleep_for(std::chrono::milliseconds span) {
  std::size_t index = 0;
  {
    std::unique_lock lock(mutex_);
    // index is the count before this sleep; the notify wakes wait_for_sleeps.
    index = sleeps_++;
    changed_.notify_all();
    const auto wake = steady_ + span;
    // The wait ends when holding is turned off or advance has moved the steady time to the
    // wake-up.
    if (hold_) changed_.wait(lock, [&] { return !hold_ || steady_ >= wake; });
    // Both clocks jump to the wake-up unless advance already passed it: from steady 0 a 500 ms
    // sleep without holding moves both by 500 ms, while after advance(700 ms) nothing more is
    // added.
    if (steady_ < wake) {
      wall_ += std::chrono::duration_cast<SystemTime::duration>(wake - steady_);
      steady_ = wake;
    }
  }
  // Called outside the lock, so on_wake may call set_now or advance without deadlock.
  if (on_wake) on_wake(index);
}

void FakeClock::hold_sleepers(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
  changed_.notify_all();
}

bool FakeClock::wait_for_sleeps(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return sleeps_ >= count; });
}

std::size_t FakeClock::sleeps_begun() {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

void FakeClock::set_now(SystemTime instant) {
  std::lock_guard lock(mutex_);
  // No notify: held sleepers wait on the steady time, which this leaves alone.
  wall_ = instant;
}

void FakeClock::advance(std::chrono::milliseconds span) {
  std::lock_guard lock(mutex_);
  wall_ += span;
  steady_ += span;
  changed_.notify_all();
}

SystemTime local_time(int year, int month, int day, int hour, int minute, int second) {
  SystemClock clock;
  const auto instant = clock.from_local_calendar({year, month, day, 0, hour, minute, second});
  // A local time that does not exist makes this throw.
  if (!instant) throw std::invalid_argument("no such local time");
  return *instant;
}

}  // namespace tavelin::testing
