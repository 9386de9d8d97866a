#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
// ~/.cache/com.morvek.tavelin: meant to be inside folders of the user's own (which
// prepare_private_folder checks), so that no other user can make it first, as anyone could under a
// shared temporary folder. Nothing when none of these is set.
std::optional<PrivateFolderPlace> linux_private_folder_place(const EnvLookup& env);

// The folder, made for this user alone if missing: refused when a folder on the way could be
// changed by another user (see os/trusted_folder.h), or when it is a link, not a folder or
// another user's; closed to others when it was open to them. POSIX only.
Result<std::filesystem::path> prepare_private_folder();

// Whether the file `name` in the folder is, right now, one that only this user (or root) can
// have put there: the way to the folder passes the same checks, nobody else can write in the
// folder, and the file is no link and, when it is a plain file, this user's and writable by
// nobody else. POSIX only.
Status check_private_file(const std::string& name);

}  // namespace tavelin
