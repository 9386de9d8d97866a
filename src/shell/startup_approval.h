#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavelin {

// Windows keeps the user's own switch for each start-at-login entry as a binary value under
// "...\Explorer\StartupApproved\Run": an even first byte means allowed, an odd one switched off
// (the rest is the time of the change). An absent or empty value allows the entry.
bool startup_approval_allows(std::span<const std::uint8_t> value);

// The value that allows an entry.
std::vector<std::uint8_t> startup_approval_allowed_value();

}  // namespace tavelin
