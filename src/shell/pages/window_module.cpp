/*
 * Serves the page's window commands: it lists labels and shows, focuses or retitles a window by
 * label through Shell. It returns false for a command it does not own.
 */
#include "shell/pages/window_module.h"

#include "commands/command_args.h"

namespace tavelin {

bool WindowModule::run(const PageCall& call, InvokeReply& reply) {
  if (call.command == "get_all_windows") return reply.resolve(Json(shell_.window_labels())), true;
  if (call.command == "show") return on_label(call, reply, &Shell::show_window), true;
  if (call.command == "set_focus") return on_label(call, reply, &Shell::focus_window), true;
  if (call.command == "set_title") return set_title(call, reply), true;
  return false;
}

// The shared path for commands whose only argument is "label". A missing or non-text label rejects
// the call with the argument's error; otherwise the given Shell member runs and its Status becomes
// the reply.
void WindowModule::on_label(const PageCall& call, InvokeReply& reply,
                            Status (Shell::*operation)(std::string_view label)) {
  const CommandArgs args(call.command, call.args);
  auto label = args.text("label");
  if (!label) return reply.reject(Json(label.error()));
  answer_status(reply, (shell_.*operation)(*label));
}

void WindowModule::set_title(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto label = args.text("label");
  if (!label) return reply.reject(Json(label.error()));
  // The new title is read from "value"; if either argument fails, the call is rejected before the
  // shell is reached.
  auto title = args.text("value");
  if (!title) return reply.reject(Json(title.error()));
  answer_status(reply, shell_.set_window_title(*label, *title));
}

}  // namespace tavelin
