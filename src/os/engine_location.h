#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The print engine's file name on every platform.
inline constexpr const char* kEngineFileName = "sm.exe";

// Reads one environment variable: its value, or nothing when it is unset or not valid Unicode.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Where the engine may be, in the order to try, for each platform. Pure functions of the
// environment, so that both tables are checked on any machine.
std::vector<std::string> windows_engine_candidates(const EnvLookup& env);
std::vector<std::string> linux_engine_candidates(const EnvLookup& env, std::uint32_t uid);

// The per-user folder the engine is installed into on Linux: $XDG_RUNTIME_DIR/tavelin, else
// ${TMPDIR:-/tmp}/tavelin-<uid>.
std::filesystem::path linux_engine_folder(const EnvLookup& env, std::uint32_t uid);

// This platform's table, from the environment of the moment.
std::vector<std::string> engine_candidates();

// Puts the engine into the per-user engine folder as "sm.exe", replacing what was there. On
// Linux the engine is the file "sm.exe" beside `executable`; the folder is created private to
// the user and refused when it is a link or someone else's.
Status install_print_engine_file(const std::filesystem::path& executable);

}  // namespace tavelin
