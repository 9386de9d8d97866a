#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "os/result.h"
#include "shell/app_builder.h"
#include "shell/invoke.h"
#include "pages/event_subscriptions.h"
#include "pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The program's side of the page channel: every request a page sends, with the label of the
// window it came from, is answered here exactly once. Bare names go to the program's command
// handler; "plugin:<module>|<command>" names pass the access check and then go to the module.
// Safe to call from several threads at once.
class PageRouter {
 public:
  // Allows a module command (its full name) for the calling window, or gives the refusal text.
  using AccessCheck = std::function<Status(std::string_view label, std::string_view command)>;

  PageRouter(Shell& shell, AppBuilder::CommandHandler commands, AccessCheck access_check,
             EventSubscriptions& subscriptions);

  void handle(std::string_view label, std::string_view command, const InvokePayload& args,
              InvokeReply reply);

 private:
  void route(std::string_view label, std::string_view command, const InvokePayload& args,
             InvokeReply& reply);
  void route_to_module(std::string_view label, std::string_view command, const InvokePayload& args,
                       InvokeReply& reply);
  PageModule* find_module(std::string_view name) const;

  Shell& shell_;
  AppBuilder::CommandHandler commands_;
  AccessCheck access_check_;
  std::map<std::string, std::unique_ptr<PageModule>, std::less<>> modules_;
};

// Whether a page's request is carried out even when its page is gone before its turn comes (the
// window closed, the window host lost): a change the user asked for (a setting, the schedule,
// start with login, a print) is made all the same; a request that only reads, or that acts on
// the page's own windows and events, is not worth making for a page that is gone.
bool outlives_its_page(std::string_view command);

}  // namespace tavelin
