/*
 * Reads and builds the start-at-login approval value by the parity of its first byte.
 */
#include "shell/startup_approval.h"

namespace tavelin {

bool startup_approval_allows(std::span<const std::uint8_t> value) {
  return value.empty() || value[0] % 2 == 0;
}

std::vector<std::uint8_t> startup_approval_allowed_value() {
  std::vector<std::uint8_t> value(12, 0);
  // A first byte of 2 is even, so startup_approval_allows accepts this value; the other bytes stay
  // zero.
  value[0] = 2;
  return value;
}

}  // namespace tavelin
