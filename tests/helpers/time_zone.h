#pragma once

#include <ctime>
#include <optional>

#include "helpers/scoped_env.h"

namespace tavelin::testing {

// Central European time with its daylight-saving rules, written out so no zone database is
// needed: summer time from the last Sunday of March, 02:00 to 03:00, to the last Sunday of
// October, 03:00 back to 02:00.
inline constexpr const char* kBerlinTime = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets the process's time zone for one test and puts the old one back. The C library reads TZ
// again only when told to.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    env_.emplace().set("TZ", zone);
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    env_.reset();
    ::tzset();
  }

 private:
  std::optional<ScopedEnv> env_;
};

}  // namespace tavelin::testing
