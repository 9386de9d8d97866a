#include "scheduler/scheduled_print.h"

#include <system_error>

#include "app/texts.h"

namespace tavelin {

bool is_plain_document_name(std::string_view document) {
  if (document.empty() || document == "." || document == "..") return false;
  return document.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Result<std::filesystem::path> scheduled_document_path(Shell& app, const std::string& document) {
  auto exe = app.executable_path();
  if (!exe) return failure(exe.error());
  const std::filesystem::path folder = exe->parent_path();
  if (folder.empty()) return failure("Cannot get parent directory");
  const std::filesystem::path full = folder / "resources" / document;
  auto not_found = [&] {
    return failure(translate(app, "backend.errorFileNotFound", {{"path", full.string()}}));
  };
  if (!is_plain_document_name(document)) return not_found();
  std::error_code error;
  const auto status = std::filesystem::status(full, error);
  if (error || !std::filesystem::exists(status)) return not_found();
  return full;
}

Status start_scheduled_print(Shell& app, const std::string& printer, const std::string& document) {
  (void)printer;
  auto path = scheduled_document_path(app, document);
  if (!path) return failure(path.error());
  return failure("the print engine is not wired in yet");
}

}  // namespace tavelin
