#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace tavelin {

// When a print last ended successfully, and on which printer.
struct LastPrint {
  std::uint64_t time_ms = 0;  // milliseconds since 1970-01-01 UTC
  std::string printer;

  bool operator==(const LastPrint&) const = default;
};

using LastPrintInfo = std::optional<LastPrint>;

// Records now and `printer` as the last successful print, and saves the store. Gives the
// translated error text on failure.
Status save_last_print_info(Shell& app, const std::string& printer);

// The stored record; nothing when it is absent or malformed. Fails only when the store cannot be
// opened.
Result<LastPrintInfo> get_last_print_info(Shell& app);

// The form the pages receive: null, or [time, printer].
Json last_print_info_to_json(const LastPrintInfo& info);

}  // namespace tavelin
