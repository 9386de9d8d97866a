#pragma once

#include <string>
#include <string_view>

namespace tavelin {

// Texts from the operating system (printer names, file names, error messages) may hold bytes that
// are not UTF-8; JSON must not. Each invalid sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Length in Unicode code points of a valid UTF-8 text.
std::size_t utf8_length(std::string_view text);

// The first `count` code points of a valid UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t count);

}  // namespace tavelin
