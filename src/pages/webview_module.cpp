#include "pages/webview_module.h"

#include "commands/command_args.h"
#include "pages/window_options.h"

namespace tavelin {

bool WebviewModule::run(const PageCall& call, InvokeReply& reply) {
  return run_module_command<WebviewModule>(
      *this, {{"create_webview_window", &WebviewModule::create_webview_window}}, call, reply);
}

void WebviewModule::create_webview_window(const PageCall& call, InvokeReply& reply) {
  auto window = window_definition_from_options(CommandArgs(call.command, call.args));
  if (!window) return reply.reject(Json(window.error()));
  // The page has subscribed to the error event before it asked, so answering first loses
  // nothing, and the page is not kept waiting while the window is built.
  reply.resolve(nullptr);
  auto built = shell_.build_window(*window);
  if (built) return;
  shell_.emit_to_page(kWindowCreateErrorEvent,
                      Json{{"label", window->label}, {"error", built.error().text}});
}

}  // namespace tavelin
