#pragma once

#include <cstdint>
#include <functional>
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

// What sets one kind of print apart: the manual print and the scheduled print share the flow
// below and differ only in these texts and in the order of the reports after a success.
struct PrintKind {
  std::string_view log_tag;         // "[Printer]": starts the line with the process id
  std::string_view thread_name;
  std::string_view source;          // of the "print-completed" event
  std::string_view title_key;       // notification title
  std::string_view completed_key;   // notification body after exit code 0
  std::string_view failed_key;      // notification body with "{code}" after any other code
  bool tooltip_before_event = false;
};

// Where the document is, asked for once the engine has been found; an error text ends the
// print before anything starts.
using DocumentLocator = std::function<Result<std::string>()>;

// Finds the engine, locates the document, starts the engine on `printer`, writes the process
// id line and hands the process to a watcher thread (`watch_print`); `kind` must live as long
// as the program (each kind is a constant). Gives the process id, the
// engine's not-found text, the locator's error or the translated "could not start" text.
Result<std::uint32_t> start_watched_print(Shell& app, const PrintKind& kind,
                                          const std::string& printer,
                                          const DocumentLocator& document);

// The watcher's body: waits for the engine to end, then reports. On exit code 0: records the
// print, then the tooltip refresh and "print-completed" in the kind's order, then the success
// notification; on any other code only the failure notification; when the wait fails nothing.
void watch_print(Shell& app, const PrintKind& kind, ChildProcess child, const std::string& printer);

}  // namespace tavelin
