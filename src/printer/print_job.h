#pragma once

#include <string>
#include <string_view>

#include "os/process.h"
#include "os/result.h"
#include "shell/shell.h"

namespace tavelin {

inline constexpr std::string_view kPrintCompletedEvent = "print-completed";

// What the pages receive with "print-completed" when a print ended successfully.
struct PrintCompletedPayload {
  std::string printer;  // the printer the print was started on
  std::string source;   // "manual" or "scheduled"

  bool operator==(const PrintCompletedPayload&) const = default;
};

// The payload as JSON: an object with exactly "printer" then "source".
Json print_completed_json(const PrintCompletedPayload& payload);
// The same as compact JSON text.
std::string serialize_print_completed(const PrintCompletedPayload& payload);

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
