/*
 * Serves the page's start-with-login commands by passing each one to the shell's autostart
 * plug-in. The query answers its value or the error text, and switching it on or off answers null
 * or the error text.
 */
#include "pages/autostart_module.h"

namespace tavelin {

bool AutostartModule::run(const PageCall& call, InvokeReply& reply) {
  // An unknown command name makes this return false, with nothing answered.
  return run_module_command<AutostartModule>(*this,
                                             {{"is_enabled", &AutostartModule::is_enabled},
                                              {"enable", &AutostartModule::enable},
                                              {"disable", &AutostartModule::disable}},
                                             call, reply);
}

void AutostartModule::is_enabled(const PageCall&, InvokeReply& reply) {
  answer_result(reply, shell_.autostart().is_enabled());
}

void AutostartModule::enable(const PageCall&, InvokeReply& reply) {
  answer_status(reply, shell_.autostart().enable());
}

void AutostartModule::disable(const PageCall&, InvokeReply& reply) {
  answer_status(reply, shell_.autostart().disable());
}

}  // namespace tavelin
