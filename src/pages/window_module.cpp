/*
 * Routes the pages' window commands to the shell: run matches the command name to one of four
 * handlers. Each handler reads its arguments with CommandArgs, rejects the call with that reader's
 * error text when an argument is missing or mistyped, and otherwise answers with the result of one
 * shell operation. show and set_focus share on_label, so both take only "label".
 */
#include "pages/window_module.h"

#include "commands/command_args.h"

namespace tavelin {

bool WindowModule::run(const PageCall& call, InvokeReply& reply) {
  return run_module_command<WindowModule>(*this,
                                          {{"get_all_windows", &WindowModule::get_all_windows},
                                           {"show", &WindowModule::show},
                                           {"set_focus", &WindowModule::set_focus},
                                           {"set_title", &WindowModule::set_title}},
                                          call, reply);
}

void WindowModule::get_all_windows(const PageCall&, InvokeReply& reply) {
  reply.resolve(Json(shell_.window_labels()));
}

void WindowModule::show(const PageCall& call, InvokeReply& reply) {
  on_label(call, reply, &Shell::show_window);
}

void WindowModule::set_focus(const PageCall& call, InvokeReply& reply) {
  on_label(call, reply, &Shell::focus_window);
}

// The operation is a pointer to a Shell member, called on shell_ only after the label has been
// read; its Status goes to answer_status for the reply.
void WindowModule::on_label(const PageCall& call, InvokeReply& reply,
                            Status (Shell::*operation)(std::string_view label)) {
  const CommandArgs args(call.command, call.args);
  auto label = args.text("label");
  if (!label) return reply.reject(Json(label.error()));
  answer_status(reply, (shell_.*operation)(*label));
}

// The label is read before the value, so a call missing both is rejected for "label".
void WindowModule::set_title(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto label = args.text("label");
  if (!label) return reply.reject(Json(label.error()));
  auto title = args.text("value");
  if (!title) return reply.reject(Json(title.error()));
  answer_status(reply, shell_.set_window_title(*label, *title));
}

}  // namespace tavelin
