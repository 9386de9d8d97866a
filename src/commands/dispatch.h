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

// Whether the command waits on the print system, which may keep it up to the listing's time
// limit: the shell runs such commands apart from the others, so that they hold none of them up.
bool waits_on_print_system(std::string_view command);

// Whether the command changes what the user keeps (the language, the schedule) or starts a
// print: what the user asked for, to be done even when the page that asked is gone before its
// turn. The others only read.
bool changes_what_the_user_keeps(std::string_view command);

}  // namespace tavelin
