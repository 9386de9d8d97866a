#pragma once

#include <filesystem>
#include <optional>

#include "os/paths.h"
#include "os/result.h"

namespace tavelin {

// Where the folder for what must be this user's alone while the program runs (the print
// engine's copy, the socket a later start hands its arguments over) is on Linux.
struct PrivateFolderPlace {
  std::filesystem::path folder;
  // The folders above it are made when missing: a cache folder may not exist yet, whereas a
  // runtime folder is the session's to make, and one that is gone means the session is.
  bool make_parents = false;
};

// $XDG_RUNTIME_DIR/tavelin, else $XDG_CACHE_HOME/com.morvek.tavelin, else
// ~/.cache/com.morvek.tavelin: inside folders of the user's own, so no other user can make it
// first, as anyone could under a shared temporary folder. Nothing when none of these is set.
std::optional<PrivateFolderPlace> linux_private_folder_place(const EnvLookup& env);

// The folder, made for this user alone if missing: refused when it is a link, not a folder or
// another user's, and closed to others when it was open to them.
Result<std::filesystem::path> prepare_private_folder();

}  // namespace tavelin
