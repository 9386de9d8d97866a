#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavelin {

// The project's icon reduced to 32 x 32, 8-bit RGBA, rows from the top. Kept as raw pixels so
// that the tray and windows get their icon without decoding a picture at start.
inline constexpr std::uint32_t kDefaultIconSide = 32;
inline constexpr std::size_t kDefaultIconBytes = kDefaultIconSide * kDefaultIconSide * 4;

extern const std::array<std::uint8_t, kDefaultIconBytes> kDefaultIconPixels;

}  // namespace tavelin
