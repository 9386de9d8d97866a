#pragma once

#include <atomic>
#include <string_view>

#include "shell/shell.h"
#include "shell/window_events.h"

namespace tavelin {

inline constexpr std::string_view kMainWindowLabel = "main";

// The two flags that keep hides, shows and the exit request that follows a hide in step.
// Registered once as managed state; every handler reaches it by its type.
struct WindowLifecycleState {
  // Set by the hide that won; cleared when its exit request has been refused, or by a rebuild.
  std::atomic<bool> hidden_to_tray{false};
  // Set while one call of show_main_window runs.
  std::atomic<bool> show_in_progress{false};
};

// Routes every event of window "main" to on_main_window_event.
void attach_main_window_events(Shell& app);

// A close request (already refused by the shell) goes to on_close_requested; any other event of
// a minimised window hides it to the tray.
void on_main_window_event(Shell& app, const WindowEvent& event);

// Hides at once, or asks first on a thread of its own while the schedule runs.
void on_close_requested(Shell& app);

// The close-confirmation thread's body: the two-button dialog, and a hide on the first button.
void confirm_close(Shell& app);

// Hides and destroys window "main"; only the first of overlapping calls does anything.
void hide_to_tray(Shell& app, bool notify);

// Shows and focuses window "main", or starts a thread that builds it again.
void show_main_window(Shell& app);

// The rebuild thread's body: builds window "main" from its definition and shows it.
void rebuild_main_window(Shell& app);

}  // namespace tavelin
