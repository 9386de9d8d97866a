#pragma once

#include <string>
#include <vector>

#include "os/result.h"
#include "shell/shell.h"

namespace tavelin {

inline constexpr std::string_view kMinimizedFlag = "--minimized";

// True when one argument is exactly "--minimized", wherever it stands.
bool has_minimized_flag(const std::vector<std::string>& args);

// The setup hook, once on the event loop when it is ready: the schedule restored, the main
// window's handler attached, the window shown (or a notification with "--minimized"), then the
// tray and its tooltip. An error only when the tray cannot be built.
Status setup_app(Shell& app);

}  // namespace tavelin
