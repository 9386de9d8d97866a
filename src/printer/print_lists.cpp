#include "printer/print_lists.h"

#include <system_error>

#include "os/path_text.h"
#include "os/paths.h"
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

Result<std::vector<std::string>> list_resources(Shell& app) {
  auto executable = app.executable_path();
  if (!executable) return failure(executable.error());
  if (!executable->has_parent_path()) return failure(std::string(kNoParentFolderText));
  const auto folder = executable->parent_path() / "resources";

  std::error_code error;
  if (!std::filesystem::exists(folder, error) || error) return std::vector<std::string>{};

  std::filesystem::directory_iterator entries(folder, error);
  if (error) return failure(os_error_text(error));

  std::vector<std::string> names;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const auto& path = entries->path();
    std::error_code entry_error;
    if (!std::filesystem::is_regular_file(path, entry_error) || entry_error) continue;
    if (path.extension() != ".pdf") continue;
    auto name = path_to_unicode(path.filename());
    if (!name) continue;
    names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace tavelin
