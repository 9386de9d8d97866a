#pragma once

#include "pages/event_subscriptions.h"
#include "pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The event module: pages subscribe to named events ("listen", "unlisten") and send them to the
// subscribed pages of every window ("emit").
class EventModule : public PageModule {
 public:
  EventModule(Shell& shell, EventSubscriptions& subscriptions)
      : shell_(shell), subscriptions_(subscriptions) {}

  bool run(const PageCall& call, InvokeReply& reply) override;

 private:
  void listen(const PageCall& call, InvokeReply& reply);
  void unlisten(const PageCall& call, InvokeReply& reply);
  void emit(const PageCall& call, InvokeReply& reply);

  Shell& shell_;
  EventSubscriptions& subscriptions_;
};

}  // namespace tavelin
