/*
 * Sends the three start-at-login commands to the shell's AutostartPlugin and replies with its
 * result or status. The comma operator sends the reply and then returns true; any other command
 * returns false and is left for another module.
 */
#include "shell/pages/autostart_module.h"

namespace tavelin {

bool AutostartModule::run(const PageCall& call, InvokeReply& reply) {
  AutostartPlugin& plugin = shell_.autostart();
  if (call.command == "is_enabled") return answer_result(reply, plugin.is_enabled()), true;
  if (call.command == "enable") return answer_status(reply, plugin.enable()), true;
  if (call.command == "disable") return answer_status(reply, plugin.disable()), true;
  return false;
}

}  // namespace tavelin
