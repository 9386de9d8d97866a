#pragma once

#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The names of the printers this user can print to, in the print system's order, as the system
// gives them (not checked for UTF-8). An empty list when the print system has no printers; a
// fixed English text when it cannot be asked.
Result<std::vector<std::string>> printer_names();

}  // namespace tavelin
