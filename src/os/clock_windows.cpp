/*
 * Windows clock: instants convert between Unix seconds and SYSTEMTIME through FILETIME ticks, and
 * local readings come from SystemTimeToTzSpecificLocalTime under the current zone. Turning a local
 * reading back into an instant tries the year's standard and daylight offsets. It keeps the one
 * whose reading matches.
 */
#include <windows.h>

#include <array>
#include <thread>

#include "os/clock.h"

namespace tavelin {
namespace {

// FILETIME counts 100-nanosecond steps from 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// The 1970 epoch counted in those ticks; Unix second 0 maps to it.
constexpr std::int64_t kUnixEpochInTicks = 116'444'736'000'000'000;

std::optional<SYSTEMTIME> to_system_time(std::int64_t unix_seconds) {
  const std::int64_t ticks = unix_seconds * kTicksPerSecond + kUnixEpochInTicks;
  // Instants before 1601 have no FILETIME and give none.
  if (ticks < 0) return std::nullopt;
  // The 64-bit tick count is split into FILETIME's low and high 32-bit halves.
  FILETIME file_time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME out{};
  if (!::FileTimeToSystemTime(&file_time, &out)) return std::nullopt;
  return out;
}

std::optional<std::int64_t> to_unix_seconds(const SYSTEMTIME& time) {
  FILETIME file_time{};
  if (!::SystemTimeToFileTime(&time, &file_time)) return std::nullopt;
  const std::int64_t ticks =
      (static_cast<std::int64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  return (ticks - kUnixEpochInTicks) / kTicksPerSecond;
}

// The local reading of a UTC instant under the zone the user chose in the system's settings.
std::optional<SYSTEMTIME> local_reading(std::int64_t unix_seconds) {
  auto utc = to_system_time(unix_seconds);
  if (!utc) return std::nullopt;
  SYSTEMTIME local{};
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &*utc, &local)) return std::nullopt;
  return local;
}

bool same_reading(const SYSTEMTIME& time, const LocalCalendar& local) {
  return time.wYear == local.year && time.wMonth == local.month && time.wDay == local.day &&
         time.wHour == local.hour && time.wMinute == local.minute && time.wSecond == local.second;
}

}  // namespace

SystemTime SystemClock::now() { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point SystemClock::steady_now() {
  return std::chrono::steady_clock::now();
}

LocalCalendar SystemClock::to_local_calendar(SystemTime instant) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch());
  const auto local = local_reading(seconds.count());
  // A failed conversion gives the default reading, 1970-01-01 00:00:00, a Thursday.
  if (!local) return LocalCalendar{};
  return LocalCalendar{local->wYear, local->wMonth,  local->wDay,   (local->wDayOfWeek + 6) % 7,
                       local->wHour, local->wMinute, local->wSecond};
}

// The local time is tried under the year's standard offset and under its daylight offset: a
// time that exists exactly once gives one instant whose local reading is the asked one.
std::optional<SystemTime> SystemClock::from_local_calendar(const LocalCalendar& local) {
  TIME_ZONE_INFORMATION zone{};
  // Offsets are taken for the asked year, so a year under different zone rules uses its own.
  if (!::GetTimeZoneInformationForYear(static_cast<USHORT>(local.year), nullptr, &zone)) {
    return std::nullopt;
  }
  SYSTEMTIME as_utc{};
  as_utc.wYear = static_cast<WORD>(local.year);
  as_utc.wMonth = static_cast<WORD>(local.month);
  as_utc.wDay = static_cast<WORD>(local.day);
  as_utc.wHour = static_cast<WORD>(local.hour);
  as_utc.wMinute = static_cast<WORD>(local.minute);
  as_utc.wSecond = static_cast<WORD>(local.second);
  // The local fields are read as if they were UTC; adding each bias then gives a candidate
  // instant.
  const auto naive = to_unix_seconds(as_utc);
  if (!naive) return std::nullopt;

  std::optional<std::int64_t> found;
  // UTC = local time + bias, in minutes.
  const std::array<LONG, 2> biases{zone.Bias + zone.StandardBias, zone.Bias + zone.DaylightBias};
  for (const LONG bias : biases) {
    // With Bias -60, StandardBias 0 and DaylightBias -60, local 12:00 in summer gives 11:00 and
    // 10:00 UTC. Only 10:00 reads back as 12:00, so only it is kept.
    const std::int64_t candidate = *naive + std::int64_t{bias} * 60;
    const auto reading = local_reading(candidate);
    if (!reading || !same_reading(*reading, local)) continue;
    // Without daylight time both biases are equal, the candidates coincide, and no ambiguity is
    // seen.
    if (found && *found != candidate) return std::nullopt;  // ambiguous
    found = candidate;
  }
  if (!found) return std::nullopt;
  return SystemTime(std::chrono::seconds(*found));
}

void SystemClock::sleep_for(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

}  // namespace tavelin
