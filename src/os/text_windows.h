#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// UTF-8 to UTF-16 for the Windows API; the text must be valid UTF-8.
std::wstring to_wide(std::string_view utf8);

// UTF-16 from the Windows API to UTF-8, unpaired surrogates becoming U+FFFD.
std::string from_wide(std::wstring_view wide);

// The same, but nothing when the text holds an unpaired surrogate (it is not valid Unicode).
std::optional<std::string> from_wide_strict(std::wstring_view wide);

}  // namespace tavelin
