/*
 * POSIX replacement: the bytes go to "<target>.tmp-<pid>" and are flushed with fsync. The
 * temporary is then renamed over the target, and the folder is synced so the rename is durable.
 * Every failure after the temporary exists unlinks it.
 */
#include "os/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "os/paths.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, int error_number) {
  return std::string(what) + " " + path.string() + ": " + os_error_text(error_number);
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  // Closing resets the descriptor to -1, so the destructor does not close it a second time.
  int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the loop goes on from where it stopped and retries
    // calls interrupted by a signal.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Status replace_file_atomically(const fs::path& target, std::string_view bytes,
                               const AtomicFileOptions& options) {
  const fs::path folder = target.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failure(describe("cannot create folder", folder, error.value()));

  // Replacing the file by rename would also replace one the user made read-only.
  if (options.refuse_read_only && ::access(target.c_str(), F_OK) == 0 &&
      ::access(target.c_str(), W_OK) != 0) {
    // errno comes from the failed W_OK check; a target that does not exist fails F_OK and skips
    // this check.
    return failure(describe("cannot write", target, errno));
  }

  const fs::path temporary = target.string() + ".tmp-" + std::to_string(::getpid());
  // O_TRUNC empties a temporary left by an earlier process with the same id.
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return failure(describe("cannot create", temporary, errno));

  auto fail = [&](std::string_view what, int error_number) {
    fd.close();
    ::unlink(temporary.c_str());
    return failure(describe(what, temporary, error_number));
  };
  if (auto written = write_all(fd.get(), bytes); !written) {
    fd.close();
    ::unlink(temporary.c_str());
    return failure("cannot write " + temporary.string() + ": " + written.error());
  }
  if (::fsync(fd.get()) != 0) return fail("cannot flush", errno);
  // The close result is checked too, since a write error may be reported only then.
  if (fd.close() != 0) return fail("cannot close", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // errno is saved before unlink, which may overwrite it.
    const int error_number = errno;
    ::unlink(temporary.c_str());
    return failure(describe("cannot replace", target, error_number));
  }

  // The rename itself reaches the disk only with the folder.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The folder sync is best effort; its failure does not fail the call.
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace tavelin
