#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"
#include "shell/shell.h"

namespace tavelin {

// The printers as compact JSON text, [{"Name":"..."}, ...] in the print system's order, "[]"
// when there are none, names made valid UTF-8. Fails with a fixed English text when the print
// system cannot be asked.
Result<std::string> list_printers();

// The file names of the PDF documents in the folder "resources" beside the executable: regular
// files (links followed) whose extension is exactly "pdf", in the folder's own order; names that
// are not valid UTF-8 and entries that cannot be read are left out. A missing folder gives an
// empty list; a path or folder that cannot be read gives the system's text.
Result<std::vector<std::string>> list_resources(Shell& app);

// Gives a folder's entries one at a time: a path, an error for an entry that cannot be read,
// or nothing at the end.
using NextFolderEntry = std::function<std::optional<Result<std::filesystem::path>>()>;

// The file names of the PDF documents among the entries, as `list_resources` keeps them.
std::vector<std::string> pdf_file_names(const NextFolderEntry& next_entry);

}  // namespace tavelin
