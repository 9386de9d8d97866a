#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/atomic_file.h"
#include "os/engine_location.h"
#include "os/file_handle.h"
#include "os/paths.h"

namespace tavelin {
namespace {

std::optional<std::string> process_env(const char* name) { return env_var(name); }

std::string error_about(const std::string& what, int error_number) {
  return what + ": " + os_error_text(error_number);
}

// Opens the engine folder, creating it for this user alone. The checks run on the opened
// folder itself, so nothing can be swapped in between check and use: another user could
// otherwise prepare the folder in a shared temporary folder and plant an engine in it.
Result<FileHandle> open_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(error_about("cannot create " + folder.string(), errno));
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return failure(folder.string() + " is not a folder of its own (a link or a file)");
    }
    return failure(error_about("cannot open " + folder.string(), errno));
  }
  FileHandle dir(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(error_about("cannot read " + folder.string(), errno));
  if (info.st_uid != ::geteuid()) return failure(folder.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    return failure(error_about("cannot make " + folder.string() + " private", errno));
  }
  return dir;
}

Result<std::string> read_whole(const std::filesystem::path& file) {
  FileHandle source(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return failure(error_about("cannot read " + file.string(), errno));
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(error_about("cannot read " + file.string(), errno));
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::vector<std::string> engine_candidates() {
  return linux_engine_candidates(process_env, static_cast<std::uint32_t>(::geteuid()));
}

Status install_print_engine_file(const std::filesystem::path& executable) {
  auto bytes = read_whole(executable.parent_path() / kEngineFileName);
  if (!bytes) return failure(bytes.error());

  const auto folder = linux_engine_folder(process_env, static_cast<std::uint32_t>(::geteuid()));
  auto opened = open_private_folder(folder);
  if (!opened) return failure(opened.error());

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

}  // namespace tavelin
