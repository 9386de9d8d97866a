/*
 * Parses hour and minute print times. split_at_colons cuts the text at every colon and
 * parse_time_piece reads each piece. The strict and prefix readers differ only in the number of
 * pieces they accept and in the range checks.
 */
#include "scheduler/print_time.h"

#include <limits>
#include <vector>

namespace tavelin {
namespace {

// There is always one more piece than there are colons: "" gives [""], and "8:30:" gives
// ["8","30",""].
std::vector<std::string_view> split_at_colons(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto colon = text.find(':');
    pieces.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return pieces;
    text.remove_prefix(colon + 1);
  }
}

std::optional<HourMinute> parse_pair(std::string_view hour, std::string_view minute) {
  const auto h = parse_time_piece(hour);
  const auto m = parse_time_piece(minute);
  if (!h || !m) return std::nullopt;
  return HourMinute{*h, *m};
}

}  // namespace

std::optional<std::uint32_t> parse_time_piece(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The check runs after each digit, so value never goes past the 32-bit maximum times ten plus
    // nine, which fits in 64 bits; "4294967296" fails at its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<HourMinute> parse_print_time(std::string_view text) {
  const auto pieces = split_at_colons(text);
  if (pieces.size() != 2) return std::nullopt;
  const auto time = parse_pair(pieces[0], pieces[1]);
  // "24:00" and "7:60" fail, while "07:05" gives {7, 5}.
  if (!time || time->hour > 23 || time->minute > 59) return std::nullopt;
  return time;
}

std::optional<HourMinute> parse_print_time_prefix(std::string_view text) {
  const auto pieces = split_at_colons(text);
  if (pieces.size() < 2) return std::nullopt;
  return parse_pair(pieces[0], pieces[1]);
}

}  // namespace tavelin
