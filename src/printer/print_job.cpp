#include "printer/print_job.h"

#include <memory>

#include "app/texts.h"
#include "app/tray_tooltip.h"
#include "printer/last_print.h"
#include "printer/print_engine.h"

namespace tavelin {

Json print_completed_json(const PrintCompletedPayload& payload) {
  return Json{{"printer", payload.printer}, {"source", payload.source}};
}

std::string serialize_print_completed(const PrintCompletedPayload& payload) {
  return dump_compact(print_completed_json(payload));
}

Result<std::string> print_pdf_async(Shell& app, const std::string& path,
                                    const std::string& printer) {
  auto engine = find_print_engine();
  if (!engine) return failure(engine.error());

  auto child = start_print_process(*engine, printer, path);
  if (!child) {
    return failure(translate(app, "backend.errorStartPrintProcess", {{"err", child.error()}}));
  }
  const auto pid = std::to_string(child->process_id());
  auto message = translate(app, "backend.printTaskStarted", {{"pid", pid}});
  app.print_stdout("[Printer] 打印进程已启动，PID: " + pid);

  // std::function needs a copyable body; the process itself has one owner.
  auto owned = std::make_shared<ChildProcess>(std::move(*child));
  app.spawn_thread("print-watcher", [&app, owned, printer] {
    watch_manual_print(app, std::move(*owned), printer);
  });
  return message;
}

void watch_manual_print(Shell& app, ChildProcess child, const std::string& printer) {
  auto code = child.wait();
  if (!code) return;

  const auto title = translate(app, "backend.appTitle");
  if (*code != 0) {
    app.show_notification(title, translate(app, "backend.notifyPrintFailed",
                                           {{"code", std::to_string(*code)}}));
    return;
  }
  if (auto saved = save_last_print_info(app, printer); !saved) {
    app.print_stderr("[Store] " +
                     translate(app, "backend.errorSavePrintInfo", {{"err", saved.error()}}));
  }
  app.emit_to_page(kPrintCompletedEvent, print_completed_json({printer, "manual"}));
  update_tray_tooltip(app);
  app.show_notification(title, translate(app, "backend.notifyPrintCompleted"));
}

}  // namespace tavelin
