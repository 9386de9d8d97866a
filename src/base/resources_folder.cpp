#include "base/resources_folder.h"

namespace tavelin {

// Derives the folder from the executable's path, and passes the shell's failure text through
// unchanged.
Result<std::filesystem::path> resources_folder(Shell& app) {
  auto executable = app.executable_path();
  if (!executable) return failure(executable.error());
  if (!executable->has_parent_path()) return failure(std::string(kNoParentFolderText));
  return executable->parent_path() / "resources";
}

}  // namespace tavelin
