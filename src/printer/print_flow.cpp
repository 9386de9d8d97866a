/*
 * Runs a print from start to report, shared by every PrintKind. start_watched_print finds the
 * engine, asks for the document, starts the process and hands it to a thread running watch_print.
 * That thread waits for the exit code and then records, notifies and emits. print_completed_json
 * builds the event payload and its serialized text.
 */
#include "printer/print_flow.h"

#include <memory>

#include "base/texts.h"
#include "base/tooltip_refresh.h"
#include "printer/last_print.h"
#include "printer/print_engine.h"

namespace tavelin {

Json print_completed_json(const PrintCompletedPayload& payload) {
  return Json{{"printer", payload.printer}, {"source", payload.source}};
}

std::string serialize_print_completed(const PrintCompletedPayload& payload) {
  return dump_compact(print_completed_json(payload));
}

Result<std::uint32_t> start_watched_print(Shell& app, const PrintKind& kind,
                                          const std::string& printer,
                                          const DocumentLocator& document) {
  auto engine = find_print_engine();
  if (!engine) return failure(engine.error());
  // The locator is called only once the engine is found, so a missing engine is reported first.
  auto path = document();
  if (!path) return failure(path.error());

  auto child = start_print_process(*engine, printer, *path);
  if (!child) {
    return failure(translate(app, "backend.errorStartPrintProcess", {{"err", child.error()}}));
  }
  const std::uint32_t pid = child->process_id();
  // The process id is read before the process moves into the shared pointer.
  app.print_stdout(std::string(kind.log_tag) + " 打印进程已启动，PID: " + std::to_string(pid));

  // std::function needs a copyable body; the process itself has one owner.
  auto owned = std::make_shared<ChildProcess>(std::move(*child));
  // app and kind are captured by reference and must outlive the thread; printer is copied because
  // the caller's string may end when this function returns.
  app.spawn_thread(std::string(kind.thread_name), [&app, &kind, owned, printer] {
    watch_print(app, kind, std::move(*owned), printer);
  });
  return pid;
}

void watch_print(Shell& app, const PrintKind& kind, ChildProcess child,
                 const std::string& printer) {
  // When the wait fails, the watcher ends without any notification or event.
  auto code = child.wait();
  if (!code) return;

  const auto title = translate(app, kind.title_key);
  if (*code != 0) {
    app.show_notification(title,
                          translate(app, kind.failed_key, {{"code", std::to_string(*code)}}));
    return;
  }
  // A failed save is only logged; the event and the success notification still go out.
  if (auto saved = save_last_print_info(app, printer); !saved) {
    app.print_stderr("[Store] " +
                     translate(app, "backend.errorSavePrintInfo", {{"err", saved.error()}}));
  }
  const auto announce = [&] {
    app.emit_to_page(kPrintCompletedEvent,
                     print_completed_json({printer, std::string(kind.source)}));
  };
  // Only the relative order of the tooltip refresh and the event depends on the kind.
  if (kind.tooltip_before_event) {
    refresh_tray_tooltip(app);
    announce();
  } else {
    announce();
    refresh_tray_tooltip(app);
  }
  app.show_notification(title, translate(app, kind.completed_key));
}

}  // namespace tavelin
