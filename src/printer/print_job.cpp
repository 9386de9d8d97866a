/*
 * Manual print entry points: both run the shared print flow with kManualPrint. print_pdf_async
 * supplies the path unchanged and turns the process id into the translated started message.
 */
#include "printer/print_job.h"

#include "base/texts.h"

namespace tavelin {

Result<std::string> print_pdf_async(Shell& app, const std::string& path,
                                    const std::string& printer) {
  // The locator captures path by reference, and it is called only inside start_watched_print.
  auto pid = start_watched_print(app, kManualPrint, printer,
                                 [&]() -> Result<std::string> { return path; });
  if (!pid) return failure(pid.error());
  return translate(app, "backend.printTaskStarted", {{"pid", std::to_string(*pid)}});
}

void watch_manual_print(Shell& app, ChildProcess child, const std::string& printer) {
  watch_print(app, kManualPrint, std::move(child), printer);
}

}  // namespace tavelin
