#include "base/tooltip_refresh.h"

namespace tavelin {

// Calls the refresh hook registered in the shell's state, when one is registered and holds a
// callable.
void refresh_tray_tooltip(Shell& app) {
  const auto hook = app.state().try_get<TooltipRefresh>();
  if (hook && hook->refresh) hook->refresh(app);
}

}  // namespace tavelin
