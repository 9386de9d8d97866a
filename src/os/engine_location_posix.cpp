#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/atomic_file.h"
#include "os/engine_location.h"
#include "os/file_handle.h"
#include "os/paths.h"
#include "os/private_folder.h"

namespace tavelin {
namespace {

Result<std::string> read_whole(const std::filesystem::path& file) {
  FileHandle source(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return failure(os_error_about("cannot read " + file.string(), errno));
  std::string bytes;
  if (int error = read_to_end(source.get(), bytes)) return failure(os_error_about("cannot read " + file.string(), error));
  return bytes;
}

}  // namespace

std::vector<std::string> engine_candidates() { return linux_engine_candidates(env_var); }

Status install_print_engine_file(const std::filesystem::path& executable) {
  auto bytes = read_whole(executable.parent_path() / kEngineFileName);
  if (!bytes) return failure(bytes.error());

  auto private_folder = prepare_private_folder();
  if (!private_folder) return failure(private_folder.error());
  const auto& folder = *private_folder;

  // Replaced whole: a program starting the engine meanwhile finds the old file or the new one,
  // never half of one. The folder is the user's own, so whatever is there now is replaced.
  AtomicFileOptions options;
  options.new_file_mode = std::filesystem::perms::owner_all;
  options.keep_mode = false;
  options.follow_symlink = false;
  options.refuse_read_only = false;
  if (auto installed = replace_file_atomically(folder / kEngineFileName, *bytes, options);
      !installed) {
    return failure("cannot install " + (folder / kEngineFileName).string() + ": " +
                   installed.error());
  }
  return {};
}

Status check_engine_before_start(const std::filesystem::path& engine) {
  const auto place = linux_private_folder_place(env_var);
  if (!place || engine != place->folder / kEngineFileName) return {};
  return check_private_file(kEngineFileName);
}

}  // namespace tavelin
