#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "os/atomic_file.h"
#include "os/file_handle.h"
#include "os/paths.h"
#include "os/process.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, int error_number) {
  return std::string(what) + " " + path.string() + ": " + os_error_text(error_number);
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// The existing file's status; none when there is no file yet.
Result<std::optional<struct stat>> existing_status(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0) return info;
  if (errno == ENOENT) return std::optional<struct stat>{};
  return failure(describe("cannot read", file, errno));
}

// The temporary file, created fresh with exactly `mode`; a leftover of an earlier process that
// had this id is replaced.
Result<FileHandle> create_temporary(const fs::path& temporary, mode_t mode) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    FileHandle fd(::open(temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid()) {
      // The umask must not narrow what the user set on the file being replaced.
      if (::fchmod(fd.get(), mode) != 0) return failure(describe("cannot set the mode of", temporary, errno));
      return fd;
    }
    if (errno != EEXIST || ::unlink(temporary.c_str()) != 0) break;
  }
  return failure(describe("cannot create", temporary, errno));
}

Status write_temporary(const fs::path& temporary, std::string_view bytes, mode_t mode,
                       const std::optional<struct stat>& keep_owner) {
  auto fd = create_temporary(temporary, mode);
  if (!fd) return failure(fd.error());
  // Only root can give the file back to its owner; anyone else already is the owner.
  if (keep_owner && (keep_owner->st_uid != ::geteuid() || keep_owner->st_gid != ::getegid())) {
    (void)::fchown(fd->get(), keep_owner->st_uid, keep_owner->st_gid);
  }
  if (auto written = write_all(fd->get(), bytes); !written) {
    return failure("cannot write " + temporary.string() + ": " + written.error());
  }
  if (::fsync(fd->get()) != 0) return failure(describe("cannot flush", temporary, errno));
  if (fd->close() != 0) return failure(describe("cannot close", temporary, errno));
  return {};
}

Status replace_resolved(const fs::path& target, std::string_view bytes,
                        const AtomicFileOptions& options) {
  const fs::path folder = target.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failure(describe("cannot create folder", folder, error.value()));

  auto existing = existing_status(target);
  if (!existing) return failure(existing.error());
  if (*existing && options.refuse_read_only && S_ISREG((*existing)->st_mode) &&
      ((*existing)->st_mode & S_IWUSR) == 0) {
    return failure(describe("cannot write", target, EACCES));
  }
  const bool keep = options.keep_mode && *existing && S_ISREG((*existing)->st_mode);
  const mode_t mode = keep ? ((*existing)->st_mode & 07777)
                           : static_cast<mode_t>(options.new_file_mode & fs::perms::mask);

  const fs::path temporary = atomic_temporary_path(target, current_process_id());
  auto written = write_temporary(temporary, bytes, mode,
                                 keep ? *existing : std::optional<struct stat>{});
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = failure(describe("cannot replace", target, errno));
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  // The rename itself reaches the disk only with the folder.
  FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace

Status replace_file_atomically(const fs::path& target, std::string_view bytes,
                               const AtomicFileOptions& options) {
  if (!options.follow_symlink) return replace_resolved(target, bytes, options);
  auto resolved = final_link_target(target);
  if (!resolved) return failure(resolved.error());
  return replace_resolved(*resolved, bytes, options);
}

}  // namespace tavelin
