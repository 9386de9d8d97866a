#include "shell/pages/autostart_module.h"

namespace tavelin {

bool AutostartModule::run(const PageCall& call, InvokeReply& reply) {
  AutostartPlugin& plugin = shell_.autostart();
  if (call.command == "is_enabled") {
    answer_result(reply, plugin.is_enabled());
    return true;
  }
  if (call.command == "enable") {
    answer_status(reply, plugin.enable());
    return true;
  }
  if (call.command == "disable") {
    answer_status(reply, plugin.disable());
    return true;
  }
  return false;
}

}  // namespace tavelin
