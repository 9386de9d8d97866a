#pragma once

#include "config/app_context.h"
#include "os/result.h"

namespace tavelin {

// Everything the program fixes at build time: identity, the window "main", the package
// information, the icons and the windows' command rights.
AppContext build_context();

// The body of the thread that start-up builds the context on. Never throws: a failure comes back
// as its text, for the caller to report and end the program with.
Result<AppContext> context_thread_body() noexcept;

}  // namespace tavelin
