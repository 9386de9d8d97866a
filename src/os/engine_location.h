#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "os/paths.h"
#include "os/result.h"

namespace tavelin {

// The print engine's file name on every platform.
inline constexpr const char* kEngineFileName = "sm.exe";

// Where the engine may be, in the order to try, for each platform. Pure functions of the
// environment, so that both tables are checked on any machine.
std::vector<std::string> windows_engine_candidates(const EnvLookup& env);
std::vector<std::string> linux_engine_candidates(const EnvLookup& env);

// This platform's table, from the environment of the moment.
std::vector<std::string> engine_candidates();

// Puts the engine into the per-user engine folder as "sm.exe", replacing what was there. On
// Linux the engine is the file "sm.exe" beside `executable`, and the folder is the private
// folder of os/private_folder.h.
Status install_print_engine_file(const std::filesystem::path& executable);

// Whether `engine` may be started now. On Linux the copy in the private folder must still be
// one that only this user can have put there, checked just before each start: whoever could
// swap it between this check and the start could change the folders the check walked, and none
// of those is open to another user. An engine anywhere else, and every engine on Windows, where
// the temporary folder is the user's own, passes.
Status check_engine_before_start(const std::filesystem::path& engine);

}  // namespace tavelin
