#pragma once

#include <filesystem>
#include <string_view>

#include "os/result.h"
#include "shell/shell.h"

namespace tavelin {

inline constexpr std::string_view kNoParentFolderText = "Cannot get parent directory";

// The folder "resources" beside the running executable, which holds the documents offered for
// printing. Fails with the system's text when the executable's path cannot be had, or with
// "Cannot get parent directory" when that path has no folder.
Result<std::filesystem::path> resources_folder(Shell& app);

}  // namespace tavelin
