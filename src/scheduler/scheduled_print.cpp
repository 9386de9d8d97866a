/*
 * Prints the scheduled document. The name must be a single plain file name that exists inside the
 * resources folder; only then does the shared print flow start the engine with kScheduledPrint.
 */
#include "scheduler/scheduled_print.h"

#include <system_error>

#include "base/resources_folder.h"
#include "base/texts.h"
#include "os/path_text.h"

namespace tavelin {

bool is_plain_document_name(std::string_view document, PathRules rules) {
  if (document.empty() || document == "." || document == "..") return false;
  // Windows rules also refuse backslash and colon, so names like "a\\b.pdf" or "C:x.pdf" cannot
  // leave the folder. NUL is refused under both rules, and the explicit lengths keep the embedded
  // "\0" in the set.
  const std::string_view special = rules == PathRules::Windows
                                       ? std::string_view("/\\:\0", 4)
                                       : std::string_view("/\0", 2);
  return document.find_first_of(special) == std::string_view::npos;
}

Result<std::filesystem::path> scheduled_document_path(Shell& app, const std::string& document) {
  auto folder = resources_folder(app);
  if (!folder) return failure(folder.error());
  const std::filesystem::path full = *folder / path_from_utf8(document);
  auto not_found = [&] {
    return failure(translate(app, "backend.errorFileNotFound", {{"path", path_to_utf8(full)}}));
  };
  // The name is checked after full is built, so a refused name and a missing file both give the
  // same text naming the joined path.
  if (!is_plain_document_name(document)) return not_found();
  std::error_code error;
  const auto status = std::filesystem::status(full, error);
  // An error while reading the status counts as not found.
  if (error || !std::filesystem::exists(status)) return not_found();
  return full;
}

Status start_scheduled_print(Shell& app, const std::string& printer, const std::string& document) {
  // The locator runs inside start_watched_print, only after the engine has been found.
  auto started = start_watched_print(app, kScheduledPrint, printer, [&]() -> Result<std::string> {
    auto path = scheduled_document_path(app, document);
    if (!path) return failure(path.error());
    return path_to_utf8(*path);
  });
  if (!started) return failure(started.error());
  return {};
}

void watch_scheduled_print(Shell& app, ChildProcess child, const std::string& printer) {
  watch_print(app, kScheduledPrint, std::move(child), printer);
}

}  // namespace tavelin
