#pragma once

#include <filesystem>

#include "os/file_handle.h"
#include "os/result.h"

namespace tavelin {

// Opens `folder` one folder at a time from the root, each opened without following a link and
// checked on the opened folder itself, so that nothing can be swapped in between check and use.
// Every folder on the way must be this user's or root's and writable by nobody else, unless it
// is sticky (as a shared temporary folder is) and what follows in it is this user's or root's:
// only then can no other user rename a folder on the way and put one of theirs in its place. A
// link on the way is followed when it lies where no other user can change it; its target is
// walked the same way. With `make_missing`, missing folders are made, for this user alone. Each
// folder is opened as a path (O_PATH), so that one this user may only pass through does too: the
// handle returned serves to open, make or look at what is in the folder, not to list it or
// change the folder itself. POSIX only.
Result<FileHandle> open_trusted_folder(const std::filesystem::path& folder, bool make_missing);

}  // namespace tavelin
