#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "os/result.h"
#include "shell/invoke.h"

namespace tavelin {

// One page request as the router hands it to a module, after the access check.
struct PageCall {
  std::string_view label;    // the calling window, as the host reported it
  std::string_view command;  // the module's own name for the command, e.g. "listen"
  const InvokePayload& args;
};

// A shell module that pages call as "plugin:<module>|<command>".
class PageModule {
 public:
  virtual ~PageModule() = default;
  // Runs the command and answers through `reply` exactly once. False, with nothing answered,
  // for a command this module does not implement.
  virtual bool run(const PageCall& call, InvokeReply& reply) = 0;
};

// A module's commands by name, each a member function of the module.
template <class Module>
using ModuleCommands = std::initializer_list<
    std::pair<std::string_view, void (Module::*)(const PageCall&, InvokeReply&)>>;

// Runs the command the call names; false, with nothing answered, when `commands` has none.
template <class Module>
bool run_module_command(Module& module, ModuleCommands<Module> commands, const PageCall& call,
                        InvokeReply& reply) {
  for (const auto& [name, command] : commands) {
    if (name != call.command) continue;
    (module.*command)(call, reply);
    return true;
  }
  return false;
}

// Answers null on success, else the error's text.
inline void answer_status(InvokeReply& reply, const Status& status) {
  if (!status) return reply.reject(Json(status.error()));
  reply.resolve(nullptr);
}

// Answers the value on success, else the error's text.
template <class T>
void answer_result(InvokeReply& reply, const Result<T>& result) {
  if (!result) return reply.reject(Json(result.error()));
  reply.resolve(Json(*result));
}

}  // namespace tavelin
