#include "pages/event_module.h"

#include "commands/command_args.h"
#include "pages/plain_name.h"

namespace tavelin {
namespace {

// The event's name, refused when empty or holding characters beyond the plain set that event
// names use, so that no page can subscribe to or send something that is not an event name.
Result<std::string> event_name(const CommandArgs& args) {
  auto name = args.text("event");
  if (!name) return name;
  if (!is_plain_name(*name)) {
    return failure(
        args.rejection("event",
                       "event names must not be empty and may hold only letters, digits, `-`, `/`, "
                       "`:` and `_`"));
  }
  return name;
}

// The subscription's target; only "any source" is offered, and a page that asks for a narrower
// one is told so rather than getting events it did not ask for.
Status check_any_target(const CommandArgs& args) {
  auto target = args.map("target");
  if (!target) return failure(target.error());
  const auto kind = (*target)->find("kind");
  if (kind == (*target)->end()) return failure(args.rejection("target", "missing field `kind`"));
  if (!kind->is_string()) {
    return failure(args.rejection("target", invalid_type_text(*kind, "a string")));
  }
  if (kind->get<std::string>() != "Any") {
    return failure(args.rejection(
        "target", "unknown variant `" + kind->get<std::string>() + "`, expected `Any`"));
  }
  return {};
}

}  // namespace

bool EventModule::run(const PageCall& call, InvokeReply& reply) {
  return run_module_command<EventModule>(*this,
                                         {{"listen", &EventModule::listen},
                                          {"unlisten", &EventModule::unlisten},
                                          {"emit", &EventModule::emit}},
                                         call, reply);
}

void EventModule::listen(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto event = event_name(args);
  if (!event) return reply.reject(Json(event.error()));
  if (auto target = check_any_target(args); !target) return reply.reject(Json(target.error()));
  reply.resolve(subscriptions_.listen(call.label, *event));
}

void EventModule::unlisten(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto event = event_name(args);
  if (!event) return reply.reject(Json(event.error()));
  auto event_id = args.u32("eventId");
  if (!event_id) return reply.reject(Json(event_id.error()));
  // Ending a subscription that is already gone is no error: a page may unsubscribe twice.
  subscriptions_.unlisten(call.label, *event, *event_id);
  reply.resolve(nullptr);
}

void EventModule::emit(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto event = event_name(args);
  if (!event) return reply.reject(Json(event.error()));
  auto payload = args.optional_value("payload");
  if (!payload) return reply.reject(Json(payload.error()));
  shell_.emit_to_page(*event, *payload);
  reply.resolve(nullptr);
}

}  // namespace tavelin
