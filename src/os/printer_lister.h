#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The program that lists the printers for us on POSIX, beside the program's own file, so that
// the program never loads libcups: each name on its standard output followed by a NUL byte and
// exit 0, or exit 1 when the print system cannot be asked.
inline constexpr const char* kPrinterListerFileName = "tavelin-printers";

// How long a listing may take. The print system answers a listing in milliseconds; one that has
// taken the connection and says nothing (a hung scheduler) would otherwise keep the page without
// a printer list for minutes. Ten seconds leaves a busy machine plenty, and is half the engine's
// limit for a whole print job.
inline constexpr std::chrono::milliseconds kListingTimeLimit{10000};

// How much of the lister's output is read. A print system names a queue in at most 127 bytes, so
// this holds tens of thousands of printers, far more than any print server has; a lister that
// writes more is broken, and is not allowed to take the program's memory with it.
inline constexpr std::size_t kMaxListingBytes = 4u * 1024u * 1024u;

class RunningListers;

// The listings of one program, and their end. The program has one (`printer_names_from` and
// `stop_printer_listings` below are its); another, a test's say, ends only what it started.
class PrinterListings {
 public:
  PrinterListings();
  ~PrinterListings();
  PrinterListings(const PrinterListings&) = delete;
  PrinterListings& operator=(const PrinterListings&) = delete;

  // `printer_names` with the lister at `lister`: its names when it ends with 0 after whole names
  // only; the fixed English failure text of `printer_names` when it cannot be started, ends
  // otherwise, is cut off in the middle of a name, writes more than `max_bytes`, has not ended
  // within `time_limit`, or these listings were stopped (below). A lister that is not done is
  // killed with every process it started, and reaped, before this returns. Any thread.
  Result<std::vector<std::string>> names_from(const std::filesystem::path& lister,
                                              std::chrono::milliseconds time_limit = kListingTimeLimit,
                                              std::size_t max_bytes = kMaxListingBytes);

  // Kills every lister of these listings that runs now (with what it started), and fails every
  // listing asked for later. Any thread.
  void stop();

 private:
  std::unique_ptr<RunningListers> running_;
};

// The program's listings: `PrinterListings::names_from` on the listings of the program.
Result<std::vector<std::string>> printer_names_from(const std::filesystem::path& lister,
                                                    std::chrono::milliseconds time_limit = kListingTimeLimit,
                                                    std::size_t max_bytes = kMaxListingBytes);

// At the program's end: stops the program's listings, so that no lister outlives the program
// waiting on a hung print system, and none starts after it.
void stop_printer_listings();

}  // namespace tavelin
