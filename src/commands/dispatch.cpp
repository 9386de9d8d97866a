/*
 * Routes a page's named command to its handler and makes sure the page gets exactly one answer.
 * dispatch_invoke looks the name up in a fixed table, wraps the payload in CommandArgs, and runs
 * the handler inside catch-all handlers that turn any exception into a rejection. Each handler
 * reads its arguments in a fixed order, rejects at the first bad one, calls the function it stands
 * for, and answers through answer: it resolves with the value converted to JSON, or rejects with
 * the error text. Two predicates classify commands for the shell's scheduling.
 */
#include "commands/dispatch.h"

#include <array>
#include <exception>
#include <utility>

#include "base/texts.h"
#include "commands/command_args.h"
#include "printer/last_print.h"
#include "printer/print_job.h"
#include "printer/print_lists.h"
#include "scheduler/schedule_control.h"
#include "scheduler/scheduler_config.h"

namespace tavelin {
namespace {

using Handler = void (*)(Shell&, const CommandArgs&, InvokeReply&);

// Answers a function's result: its value as JSON, or its error text as a JSON string.
template <class T, class ToJson>
void answer(InvokeReply& reply, const Result<T>& result, ToJson to_json) {
  if (!result) {
    reply.reject(Json(result.error()));
    return;
  }
  reply.resolve(to_json(*result));
}

Json as_text(const std::string& text) { return Json(text); }

void run_set_language(Shell& app, const CommandArgs& args, InvokeReply& reply) {
  auto lang = args.text("lang");
  // set_language never fails, so once "lang" is read the answer is always null.
  if (!lang) return reply.reject(Json(lang.error()));
  set_language(app, *lang);
  reply.resolve(nullptr);
}

void run_list_printers(Shell&, const CommandArgs&, InvokeReply& reply) {
  // The page gets the list's JSON text as a string and parses it itself.
  answer(reply, list_printers(), as_text);
}

void run_list_resources(Shell& app, const CommandArgs&, InvokeReply& reply) {
  answer(reply, list_resources(app), [](const std::vector<std::string>& names) {
    // The names become a JSON array of strings.
    return Json(names);
  });
}

void run_print_pdf_async(Shell& app, const CommandArgs& args, InvokeReply& reply) {
  auto path = args.text("path");
  // Arguments are read one at a time and the first failure is the answer, so a call missing both
  // "path" and "printer" is rejected for "path" only.
  if (!path) return reply.reject(Json(path.error()));
  auto printer = args.text("printer");
  if (!printer) return reply.reject(Json(printer.error()));
  answer(reply, print_pdf_async(app, *path, *printer), as_text);
}

void run_stop_scheduler(Shell& app, const CommandArgs&, InvokeReply& reply) {
  answer(reply, stop_scheduler(app), as_text);
}

// The start and update commands take the same four arguments in the same order.
template <auto Function>
void run_schedule_change(Shell& app, const CommandArgs& args, InvokeReply& reply) {
  // Instantiated once for start_scheduler and once for update_scheduler_config. Both therefore
  // read printer, document, printTime and weekdays the same way and reject on the first that is
  // missing or mistyped.
  auto printer = args.text("printer");
  if (!printer) return reply.reject(Json(printer.error()));
  auto document = args.text("document");
  if (!document) return reply.reject(Json(document.error()));
  auto print_time = args.text("printTime");
  if (!print_time) return reply.reject(Json(print_time.error()));
  auto weekdays = args.flags("weekdays");
  if (!weekdays) return reply.reject(Json(weekdays.error()));
  answer(reply, Function(app, *printer, *document, *print_time, *weekdays), as_text);
}

void run_get_last_print_info(Shell& app, const CommandArgs&, InvokeReply& reply) {
  answer(reply, get_last_print_info(app), last_print_info_to_json);
}

void run_get_scheduler_config(Shell& app, const CommandArgs&, InvokeReply& reply) {
  // The answer keeps the record's field order, which a JSON object value would sort.
  reply.resolve_json_text(serialize_scheduler_config(get_scheduler_config(app)));
}

// The array's size must match its entries: one extra entry does not compile. Names are compared
// exactly with the strings the pages send.
constexpr std::array<std::pair<std::string_view, Handler>, 9> kCommands{{
    {"set_language", run_set_language},
    {"list_printers", run_list_printers},
    {"list_resources", run_list_resources},
    {"stop_scheduler", run_stop_scheduler},
    {"print_pdf_async", run_print_pdf_async},
    {"start_scheduler", run_schedule_change<start_scheduler>},
    {"get_last_print_info", run_get_last_print_info},
    {"get_scheduler_config", run_get_scheduler_config},
    {"update_scheduler_config", run_schedule_change<update_scheduler_config>},
}};

Handler find_handler(std::string_view command) {
  for (const auto& [name, handler] : kCommands) {
    // The match is exact and case-sensitive, and the first equal name in table order wins.
    if (name == command) return handler;
  }
  return nullptr;
}

}  // namespace

bool dispatch_invoke(Shell& app, std::string_view command, const InvokePayload& payload,
                     InvokeReply& reply) {
  const Handler handler = find_handler(command);
  // An unknown name returns before anything is answered, which leaves the rejection to the shell.
  if (handler == nullptr) return false;
  try {
    // CommandArgs only refers to command and payload, which stay alive for the whole handler call.
    handler(app, CommandArgs(command, payload), reply);
  } catch (const std::exception& error) {
    // A page must get its one answer even when a command breaks.
    reply.reject(Json(std::string("command ") + std::string(command) + " failed: " + error.what()));
  } catch (...) {
    // Exceptions that are not std::exception give a rejection without detail.
    reply.reject(Json("command " + std::string(command) + " failed"));
  }
  // True even when the handler threw, since the page still got its rejection.
  return true;
}

// Only listing printers is run apart from the other commands.
bool waits_on_print_system(std::string_view command) { return command == "list_printers"; }

bool changes_what_the_user_keeps(std::string_view command) {
  // print_pdf_async is listed because it starts a print; the list and get commands only read.
  return command == "set_language" || command == "start_scheduler" || command == "stop_scheduler" ||
         command == "update_scheduler_config" || command == "print_pdf_async";
}

}  // namespace tavelin
