#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "os/process.h"
#include "os/result.h"

namespace tavelin {

// The answer when no engine is found; the same in every language.
inline constexpr std::string_view kEngineNotFoundText =
    "找不到 SumatraPDF (sm.exe)。请确保已安装 SumatraPDF";

// The first of this platform's engine candidates that exists (links followed; any kind of file
// counts), or the not-found text. The candidates are built from the environment at each call.
Result<std::filesystem::path> find_print_engine();

// Starts the engine with its command line "-print-to <printer> -print-settings {} <file>",
// printer and file passed unchanged. Fails with the system's error text, or without starting it
// when the engine is not one this user can trust (os/engine_location.h).
Result<ChildProcess> start_print_process(const std::filesystem::path& engine,
                                         const std::string& printer, const std::string& file);

}  // namespace tavelin
