#pragma once

#include <expected>
#include <string>

namespace tavelin {

// Every fallible operation across layers answers with a value or the error's text.
template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

inline std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace tavelin
