#pragma once

#include <algorithm>
#include <string_view>

namespace tavelin {

// Window labels and event names name things in the shell's registries and access rules: they
// must not be empty and may hold only ASCII letters, digits, "-", "/", ":" and "_".
inline bool is_plain_name(std::string_view name) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  };
  return !name.empty() && std::ranges::all_of(name, plain);
}

}  // namespace tavelin
