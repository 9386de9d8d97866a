#pragma once

#include <string_view>

namespace tavelin {

// The native side's one store file in the per-user data folder, and every key it holds (plain
// C strings, which every store call takes as they are).
inline constexpr std::string_view kStoreFile = "app-data.json";

inline constexpr const char* kLanguageKey = "language";
inline constexpr const char* kLastPrintTimeKey = "last_print_time";
inline constexpr const char* kLastPrintPrinterKey = "last_print_printer";
inline constexpr const char* kSchedulerConfigKey = "scheduler_config";
inline constexpr const char* kLastRunKeyStoreKey = "last_scheduled_run_key";

}  // namespace tavelin
