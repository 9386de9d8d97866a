#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tavelin::testing {

// Central European time with its daylight-saving rules, written out so no zone database is
// needed: summer time from the last Sunday of March, 02:00 to 03:00, to the last Sunday of
// October, 03:00 back to 02:00.
inline constexpr const char* kBerlinTime = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets the process's time zone for one test and puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace tavelin::testing
