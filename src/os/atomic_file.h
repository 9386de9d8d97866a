#pragma once

#include <filesystem>
#include <string_view>

#include "os/result.h"

namespace tavelin {

struct AtomicFileOptions {
  // A file the user made read-only is not replaced (a rename would replace it all the same).
  bool refuse_read_only = true;
};

// Replaces `target` with `bytes` so that a crash at any moment leaves either the old file or the
// new one whole: a temporary file in the same folder, flushed to disk, then renamed over the
// target. The folder is created when missing. Fails with a text naming the file and the system's
// error; the temporary file is removed on every failure.
Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                               const AtomicFileOptions& options = {});

}  // namespace tavelin
