#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "os/result.h"

namespace tavelin {

// Runs `body` on a new thread with the given name and stack size and waits for it to end.
// An error, with the operating system's text, when the thread cannot be started; `body` must
// catch everything itself.
Status run_on_sized_thread(const std::string& name, std::size_t stack_bytes,
                           const std::function<void()>& body);

}  // namespace tavelin
