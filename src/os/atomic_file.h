#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "os/result.h"

namespace tavelin {

// How `replace_file_atomically` treats what the user set on the file it replaces.
struct AtomicFileOptions {
  // Permission bits of a file that does not exist yet (on Windows only the write bit counts).
  std::filesystem::perms new_file_mode = std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read;
  // The new file gets the existing file's permission bits (and owner, where allowed).
  bool keep_mode = true;
  // A target that is a symbolic link is written through to the file it points to, so the link
  // stays a link; otherwise the link itself is replaced.
  bool follow_symlink = true;
  // An existing file without its owner's write bit (read-only on Windows) is refused, also for
  // an administrator or root, who could replace it anyway.
  bool refuse_read_only = true;
};

// Replaces `target` with `bytes` so that a crash at any moment leaves either the old file or
// the new one: a temporary file in the same folder (see `atomic_temporary_path`), written,
// flushed, renamed over the target, then the folder flushed. Creates missing folders. Fails
// with a text naming the path and the system's error; the target is then unchanged.
Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                               const AtomicFileOptions& options = {});

// The temporary file a replacement of `target` by process `process_id` writes:
// "<target>.tmp-<process_id>", on every platform.
std::filesystem::path atomic_temporary_path(const std::filesystem::path& target,
                                            std::uint32_t process_id);

// Removes the temporary files of `target` (links followed) that processes left behind when
// they were killed mid-replacement: those of processes that no longer run. Best effort.
void remove_abandoned_temporaries(const std::filesystem::path& target);

// Where a replacement of `target` writes: the file a chain of symbolic links ends at (a missing
// final file included), or `target` itself when it is no link. Gives up after 40 links.
Result<std::filesystem::path> final_link_target(const std::filesystem::path& target);

}  // namespace tavelin
