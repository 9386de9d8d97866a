#pragma once

#include <cstddef>
#include <functional>

#include "config/app_context.h"
#include "shell/app_builder.h"
#include "shell/shell.h"
#include "shell/window_events.h"

namespace tavelin {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

// The program's entry after the run time's own start-up: plug-ins, managed state and hooks on
// `builder`, the context made on a thread of its own, then the event loop until an exit request
// is granted. Returns the exit code: the loop's, or 101 when the context could not be made.
// Fails fatally when that thread cannot start or the application cannot be built.
int run_app(AppBuilder& builder, std::function<AppContext()> make_context);

// The run-event handler: an exit request is refused once, clearing the flag, while a hide of
// the main window waits for its own exit request. Every other event is left alone.
void on_run_event(Shell& app, RunEvent& event);

}  // namespace tavelin
