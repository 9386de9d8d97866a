#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The program that lists the printers for us on POSIX, beside the program's own file, so that
// the program never loads libcups: each name on its standard output followed by a NUL byte and
// exit 0, or exit 1 when the print system cannot be asked.
inline constexpr const char* kPrinterListerFileName = "tavelin-printers";

// `printer_names` with the lister at `lister`: its names when it ends with 0 after whole names
// only; the fixed English failure text of `printer_names` when it cannot be started, ends
// otherwise, or is cut off in the middle of a name.
Result<std::vector<std::string>> printer_names_from(const std::filesystem::path& lister);

}  // namespace tavelin
