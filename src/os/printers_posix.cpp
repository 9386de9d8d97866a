#include <fcntl.h>
#include <unistd.h>

#include "os/file_handle.h"
#include "os/paths.h"
#include "os/printer_lister.h"
#include "os/printers.h"
#include "os/process.h"

namespace tavelin {
namespace {

constexpr const char* kEnumerationFailed = "Failed to enumerate printers via CUPS";

Result<std::vector<std::string>> names_in(const std::string& bytes) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) return failure(kEnumerationFailed);
    names.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return names;
}

}  // namespace

Result<std::vector<std::string>> printer_names_from(const std::filesystem::path& lister) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return failure(kEnumerationFailed);
  FileHandle reading(ends[0]);
  FileHandle writing(ends[1]);
  auto child = spawn_process(lister, {}, writing.get());
  writing.close();  // the lister's copy is the only writer left, so its end is the end of input
  if (!child) return failure(kEnumerationFailed);

  std::string bytes;
  const bool read = read_to_end(reading.get(), bytes) == 0;
  // A lister we stop reading from ends at its next write instead of waiting for us.
  reading.close();
  const auto exit_code = child->wait();
  if (!read || !exit_code || *exit_code != 0) return failure(kEnumerationFailed);
  return names_in(bytes);
}

Result<std::vector<std::string>> printer_names() {
  auto program = current_exe_path();
  if (!program) return failure(kEnumerationFailed);
  return printer_names_from(program->parent_path() / kPrinterListerFileName);
}

}  // namespace tavelin
