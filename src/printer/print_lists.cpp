/*
 * Lists the system's printers as JSON text and the PDF files of the resources folder.
 * pdf_file_names takes entries through a callback, so any source of entries can feed it.
 */
#include "printer/print_lists.h"

#include <system_error>

#include "base/resources_folder.h"
#include "os/folder_reader.h"
#include "os/path_text.h"
#include "os/printers.h"
#include "os/utf8.h"

namespace tavelin {

Result<std::string> list_printers() {
  auto names = printer_names();
  if (!names) return failure(names.error());
  Json list = Json::array();
  for (const auto& name : *names) list.push_back({{"Name", to_valid_utf8(name)}});
  return dump_compact(list);
}

std::vector<std::string> pdf_file_names(const NextFolderEntry& next_entry) {
  std::vector<std::string> names;
  while (auto entry = next_entry()) {
    if (!*entry) continue;  // an entry that cannot be read is left out; the next may be fine
    const auto& path = **entry;
    std::error_code error;
    // An error while reading the status counts as not a regular file.
    if (!std::filesystem::is_regular_file(path, error) || error) continue;
    // The comparison is case-sensitive, so "A.PDF" is left out.
    if (path.extension() != ".pdf") continue;
    auto name = path_to_unicode(path.filename());
    if (!name) continue;
    names.push_back(std::move(*name));
  }
  return names;
}

Result<std::vector<std::string>> list_resources(Shell& app) {
  auto folder = resources_folder(app);
  if (!folder) return failure(folder.error());

  std::error_code error;
  // An error while checking existence also gives an empty list rather than a failure.
  if (!std::filesystem::exists(*folder, error) || error) return std::vector<std::string>{};

  auto reader = FolderReader::open(*folder);
  if (!reader) return failure(reader.error());
  return pdf_file_names([&] { return reader->next(); });
}

}  // namespace tavelin
