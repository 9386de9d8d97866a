#pragma once

#include <string_view>

namespace tavelin {

// The native side's one store file in the per-user data folder.
inline constexpr std::string_view kStoreFile = "app-data.json";

}  // namespace tavelin
