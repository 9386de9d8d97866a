#pragma once

#include "commands/command_args.h"
#include "config/app_context.h"
#include "os/result.h"

namespace tavelin {

// The window a page asks for under the argument "options": {label, url, title, width, height,
// center, resizable, parent}; only "label" is required. The window shows one of the
// application's own pages ("url" is a path inside its assets, "index.html" when absent), is
// visible once built, and is never one of the windows built at start. A failure is the
// rejection text for "options".
Result<WindowDefinition> window_definition_from_options(const CommandArgs& args);

}  // namespace tavelin
