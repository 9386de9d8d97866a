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
// started in Central European time (scripts/test-windows.sh, through Wine's TZ). On a Windows
// machine set to another zone the zone is not in force, and a test that needs it skips itself
// (TAVELIN_SKIP_UNLESS_IN_FORCE) rather than quietly testing a different one.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : in_force_(can_take(zone)) {
    env_.emplace().set("TZ", zone);
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    env_.reset();
    ::tzset();
  }

  bool in_force() const { return in_force_; }

 private:
  static bool can_take([[maybe_unused]] const char* zone) {
#ifdef _WIN32
    TIME_ZONE_INFORMATION system_zone{};
    ::GetTimeZoneInformation(&system_zone);
    const bool central_european = system_zone.Bias == -60 && system_zone.DaylightBias == -60;
    return std::string_view(zone) == kBerlinTime && central_european;
#else
    return true;
#endif
  }

  bool in_force_;
  std::optional<ScopedEnv> env_;
};

}  // namespace tavelin::testing

// Ends the running test (from its body or its SetUp) as skipped, saying why, when the
// ScopedTimeZone `zone` is not in force. Only Central European time can be, on Windows.
#define TAVELIN_SKIP_UNLESS_IN_FORCE(zone)                       \
  do {                                                           \
    if (!(zone).in_force()) GTEST_SKIP() << "skipped: needs CET"; \
  } while (false)
