#pragma once

#include <string_view>

namespace tavelin {

// Ends the process at once after one line on standard error. For states the program cannot run
// in (a missing managed value, a thread that cannot start); never for ordinary failures.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tavelin
