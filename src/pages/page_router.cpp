#include "pages/page_router.h"

#include <exception>

#include "commands/dispatch.h"
#include "pages/autostart_module.h"
#include "pages/event_module.h"
#include "pages/path_module.h"
#include "pages/plugin_name.h"
#include "pages/webview_module.h"
#include "pages/window_module.h"

namespace tavelin {
namespace {

std::string failed_text(std::string_view command) {
  return "command " + std::string(command) + " failed";
}

}  // namespace

PageRouter::PageRouter(Shell& shell, AppBuilder::CommandHandler commands, AccessCheck access_check,
                       EventSubscriptions& subscriptions)
    : shell_(shell), commands_(std::move(commands)), access_check_(std::move(access_check)) {
  modules_.emplace("event", std::make_unique<EventModule>(shell, subscriptions));
  modules_.emplace("path", std::make_unique<PathModule>(shell));
  modules_.emplace("window", std::make_unique<WindowModule>(shell));
  modules_.emplace("webview", std::make_unique<WebviewModule>(shell));
  modules_.emplace("autostart", std::make_unique<AutostartModule>(shell));
}

void PageRouter::handle(std::string_view label, std::string_view command, const InvokePayload& args,
                        InvokeReply reply) {
  try {
    route(label, command, args, reply);
  } catch (const std::exception& error) {
    // A page must get its one answer even when a command breaks.
    reply.reject(Json(failed_text(command) + ": " + error.what()));
  } catch (...) {
    reply.reject(Json(failed_text(command)));
  }
  // A handler that reported the name as known but answered nothing would leave the page
  // waiting for ever.
  if (!reply.answered()) reply.reject(Json(failed_text(command)));
}

void PageRouter::route(std::string_view label, std::string_view command, const InvokePayload& args,
                       InvokeReply& reply) {
  if (is_plugin_command(command)) return route_to_module(label, command, args, reply);
  if (!commands_ || !commands_(shell_, command, args, reply)) {
    reply.reject(Json(command_not_found_text(command)));
  }
}

void PageRouter::route_to_module(std::string_view label, std::string_view command,
                                 const InvokePayload& args, InvokeReply& reply) {
  // The check sees every module name as the page wrote it, malformed ones too, so that nothing
  // reaches a module without a grant.
  if (auto allowed = access_check_(label, command); !allowed) {
    return reply.reject(Json(allowed.error()));
  }
  const auto name = split_plugin_command(command);
  PageModule* module = name ? find_module(name->module) : nullptr;
  if (module == nullptr || !module->run(PageCall{label, name->command, args}, reply)) {
    reply.reject(Json(command_not_found_text(command)));
  }
}

PageModule* PageRouter::find_module(std::string_view name) const {
  const auto found = modules_.find(name);
  return found == modules_.end() ? nullptr : found->second.get();
}

bool outlives_its_page(std::string_view command) {
  if (!is_plugin_command(command)) return changes_what_the_user_keeps(command);
  return command == "plugin:autostart|enable" || command == "plugin:autostart|disable";
}

}  // namespace tavelin
