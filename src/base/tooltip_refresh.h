#pragma once

#include <functional>

#include "shell/shell.h"

namespace tavelin {

// The tray tooltip's refresh, kept in the managed-state registry by the tray's owner, which
// sits above printing and scheduling; they reach it through here without depending on it.
struct TooltipRefresh {
  std::function<void(Shell&)> refresh;
};

// Refreshes the tray tooltip through the registered refresh; nothing while none is registered
// (no tray exists yet). Never fails; callers must not hold the schedule's config lock.
void refresh_tray_tooltip(Shell& app);

}  // namespace tavelin
