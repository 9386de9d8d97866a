#pragma once

#include <string_view>

#include "shell/invoke.h"
#include "shell/shell.h"

namespace tavelin {

// The pages' command handler: runs the command that `command` names exactly, with its arguments
// read from `payload`, and answers through `reply` exactly once. False, with nothing answered,
// for a name it does not know; the shell then rejects the call. Never throws.
bool dispatch_invoke(Shell& app, std::string_view command, const InvokePayload& payload,
                     InvokeReply& reply);

}  // namespace tavelin
