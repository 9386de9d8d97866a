/*
 * Forwards each start-with-login call to the shell's autostart plug-in and returns its result
 * unchanged.
 */
#include "shell/autostart.h"

#include "shell/shell.h"

namespace tavelin {

Status enable_autostart(Shell& app) { return app.autostart().enable(); }

Status disable_autostart(Shell& app) { return app.autostart().disable(); }

Result<bool> is_autostart_enabled(Shell& app) { return app.autostart().is_enabled(); }

}  // namespace tavelin
