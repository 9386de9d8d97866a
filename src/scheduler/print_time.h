#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin {

struct HourMinute {
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;

  bool operator==(const HourMinute&) const = default;
};

// One piece of a print time: an optional single "+", then one or more ASCII digits, fitting in 32
// bits. Leading zeros are fine; blanks, signs other than one leading "+" and empty pieces are not.
std::optional<std::uint32_t> parse_time_piece(std::string_view piece);

// The scheduler's reading of a print time: exactly two pieces around one ":", an hour of at most
// 23 and a minute of at most 59.
std::optional<HourMinute> parse_print_time(std::string_view text);

// The tooltip's looser reading: the first two of at least two pieces, any values; further pieces
// are ignored.
std::optional<HourMinute> parse_print_time_prefix(std::string_view text);

}  // namespace tavelin
