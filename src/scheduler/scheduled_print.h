#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "os/process.h"
#include "printer/print_flow.h"
#include "shell/shell.h"

namespace tavelin {

// The scheduled print as the print flow runs it: "[Scheduler]" lines, the scheduled-print
// title and texts, and after a success the tooltip refresh before the event.
inline constexpr PrintKind kScheduledPrint{
    .log_tag = "[Scheduler]",
    .thread_name = "scheduled-print-watcher",
    .source = "scheduled",
    .title_key = "backend.notifyScheduledTitle",
    .completed_key = "backend.notifyScheduledPrintCompleted",
    .failed_key = "backend.notifyScheduledPrintFailed",
    .tooltip_before_event = true,
};

// Which characters a platform's paths give a meaning to.
enum class PathRules { Posix, Windows };
#ifdef _WIN32
inline constexpr PathRules kHostPathRules = PathRules::Windows;
#else
inline constexpr PathRules kHostPathRules = PathRules::Posix;
#endif

// Whether a scheduled document names a plain file inside "resources": not empty, not "." or
// "..", free of NUL and of the path separators of `rules`, and under the Windows rules free of
// the colon of drive and stream names. Anything else could reach any file on the machine
// through a stored or sent record. Under the POSIX rules a colon or a backslash is an ordinary
// character of a file name.
bool is_plain_document_name(std::string_view document, PathRules rules = kHostPathRules);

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
