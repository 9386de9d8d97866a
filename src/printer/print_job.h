#pragma once

#include <string>

#include "os/process.h"
#include "os/result.h"
#include "printer/print_flow.h"
#include "shell/shell.h"

namespace tavelin {

// The manual print as the print flow runs it: "[Printer]" lines, the application's title,
// and after a success the event before the tooltip refresh.
inline constexpr PrintKind kManualPrint{
    .log_tag = "[Printer]",
    .thread_name = "print-watcher",
    .source = "manual",
    .title_key = "backend.appTitle",
    .completed_key = "backend.notifyPrintCompleted",
    .failed_key = "backend.notifyPrintFailed",
    .tooltip_before_event = false,
};

// Starts the print engine on `printer` with `path` (passed unchanged, never checked) and a
// watcher thread for it. Answers "Print task started (PID: <pid>)" in the user's language once
// both run; fails with the engine's not-found text or "Failed to start print process: <err>".
Result<std::string> print_pdf_async(Shell& app, const std::string& path,
                                    const std::string& printer);

// The watcher's body: waits for the engine to end, then reports. On exit code 0: records the
// print, sends "print-completed" (source "manual"), refreshes the tray tooltip and notifies;
// on any other code: only the failure notification; when the wait fails: nothing.
void watch_manual_print(Shell& app, ChildProcess child, const std::string& printer);

}  // namespace tavelin
