#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "os/process.h"
#include "shell/shell.h"

namespace tavelin {

// Whether a scheduled document names a plain file inside "resources": not empty, not "." or
// "..", and free of path separators, drive or stream colons and NUL. Anything else could reach
// any file on the machine through a stored or sent record.
bool is_plain_document_name(std::string_view document);

// The scheduled document's path: "resources" beside the executable, then `document`. The
// translated not-found text when the file is not there or the name is not a plain file name.
Result<std::filesystem::path> scheduled_document_path(Shell& app, const std::string& document);

// Starts the print engine on `printer` with the scheduled document and a watcher thread that
// reports the outcome; returns once the process runs, or with the error text.
Status start_scheduled_print(Shell& app, const std::string& printer, const std::string& document);

// The watcher's body: waits for the engine to end, then reports under the scheduled-print title.
// On exit code 0: records the print, refreshes the tray tooltip, sends "print-completed" (source
// "scheduled") and notifies; on any other code: only the failure notification; when the wait
// fails: nothing.
void watch_scheduled_print(Shell& app, ChildProcess child, const std::string& printer);

}  // namespace tavelin
