#include "scheduler/scheduled_print.h"

#include <memory>
#include <system_error>

#include "app/texts.h"
#include "os/path_text.h"
#include "app/tray_tooltip.h"
#include "printer/last_print.h"
#include "printer/print_engine.h"
#include "printer/print_job.h"
#include "printer/print_lists.h"

namespace tavelin {

bool is_plain_document_name(std::string_view document) {
  if (document.empty() || document == "." || document == "..") return false;
  return document.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Result<std::filesystem::path> scheduled_document_path(Shell& app, const std::string& document) {
  auto exe = app.executable_path();
  if (!exe) return failure(exe.error());
  const std::filesystem::path folder = exe->parent_path();
  if (folder.empty()) return failure(std::string(kNoParentFolderText));
  const std::filesystem::path full = folder / "resources" / path_from_utf8(document);
  auto not_found = [&] {
    return failure(translate(app, "backend.errorFileNotFound", {{"path", path_to_utf8(full)}}));
  };
  if (!is_plain_document_name(document)) return not_found();
  std::error_code error;
  const auto status = std::filesystem::status(full, error);
  if (error || !std::filesystem::exists(status)) return not_found();
  return full;
}

Status start_scheduled_print(Shell& app, const std::string& printer, const std::string& document) {
  auto engine = find_print_engine();
  if (!engine) return failure(engine.error());
  auto path = scheduled_document_path(app, document);
  if (!path) return failure(path.error());

  auto child = start_print_process(*engine, printer, path_to_utf8(*path));
  if (!child) {
    return failure(translate(app, "backend.errorStartPrintProcess", {{"err", child.error()}}));
  }
  app.print_stdout("[Scheduler] 打印进程已启动，PID: " + std::to_string(child->process_id()));

  // std::function needs a copyable body; the process itself has one owner.
  auto owned = std::make_shared<ChildProcess>(std::move(*child));
  app.spawn_thread("scheduled-print-watcher", [&app, owned, printer] {
    watch_scheduled_print(app, std::move(*owned), printer);
  });
  return {};
}

void watch_scheduled_print(Shell& app, ChildProcess child, const std::string& printer) {
  auto code = child.wait();
  if (!code) return;

  const auto title = translate(app, "backend.notifyScheduledTitle");
  if (*code != 0) {
    app.show_notification(title, translate(app, "backend.notifyScheduledPrintFailed",
                                           {{"code", std::to_string(*code)}}));
    return;
  }
  if (auto saved = save_last_print_info(app, printer); !saved) {
    app.print_stderr("[Store] " +
                     translate(app, "backend.errorSavePrintInfo", {{"err", saved.error()}}));
  }
  update_tray_tooltip(app);
  app.emit_to_page(kPrintCompletedEvent, print_completed_json({printer, "scheduled"}));
  app.show_notification(title, translate(app, "backend.notifyScheduledPrintCompleted"));
}

}  // namespace tavelin
