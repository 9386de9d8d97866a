#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

#include "helpers/scoped_env.h"

namespace tavelin::testing {

// Central European time with its daylight-saving rules, written out so no zone database is
// needed: summer time from the last Sunday of March, 02:00 to 03:00, to the last Sunday of
// October, 03:00 back to 02:00.
inline constexpr const char* kBerlinTime = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets the process's time zone for one test and puts the old one back. The C library reads TZ
// again only when told to.
//
// Windows takes its zone from the system's settings, never from TZ: there the test programs are
// started in Central European time (scripts/test-windows.sh, through Wine's TZ), and asking
// for any other zone fails the test rather than quietly testing a different one.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
#ifdef _WIN32
    TIME_ZONE_INFORMATION system_zone{};
    ::GetTimeZoneInformation(&system_zone);
    const bool central_european = system_zone.Bias == -60 && system_zone.DaylightBias == -60;
    if (std::string_view(zone) != kBerlinTime || !central_european) {
      ADD_FAILURE() << "this test needs the system's time zone to be " << zone;
    }
#endif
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
