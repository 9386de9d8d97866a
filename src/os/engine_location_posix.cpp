#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/engine_location.h"
#include "os/paths.h"

namespace tavelin {
namespace {

std::optional<std::string> process_env(const char* name) { return env_var(name); }

std::string error_about(const std::string& what, int error_number) {
  return what + ": " + os_error_text(error_number);
}

// A descriptor closed on every path.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Opens the engine folder, creating it for this user alone. The checks run on the opened
// folder itself, so nothing can be swapped in between check and use: another user could
// otherwise prepare the folder in a shared temporary folder and plant an engine in it.
Result<Descriptor> open_private_folder(const std::filesystem::path& folder) {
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
  Descriptor dir(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(error_about("cannot read " + folder.string(), errno));
  if (info.st_uid != ::geteuid()) return failure(folder.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    return failure(error_about("cannot make " + folder.string() + " private", errno));
  }
  return dir;
}

Status copy_all(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(os_error_text(errno));
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return failure(os_error_text(errno));
      done += put;
    }
  }
}

}  // namespace

std::vector<std::string> engine_candidates() {
  return linux_engine_candidates(process_env, static_cast<std::uint32_t>(::geteuid()));
}

Status install_print_engine_file(const std::filesystem::path& executable) {
  const auto source_path = executable.parent_path() / kEngineFileName;
  Descriptor source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return failure(error_about("cannot read " + source_path.string(), errno));

  const auto folder = linux_engine_folder(process_env, static_cast<std::uint32_t>(::geteuid()));
  auto opened = open_private_folder(folder);
  if (!opened) return failure(opened.error());
  const Descriptor& dir = *opened;

  // Written whole under a temporary name, then renamed over: a program starting the engine
  // meanwhile finds the old file or the new one, never half of one.
  const std::string temporary = std::string(".") + kEngineFileName + "." + std::to_string(::getpid());
  ::unlinkat(dir.get(), temporary.c_str(), 0);
  Descriptor target(::openat(dir.get(), temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!target.valid()) return failure(error_about("cannot write in " + folder.string(), errno));

  auto copied = copy_all(source.get(), target.get());
  if (copied && ::fsync(target.get()) != 0) copied = failure(os_error_text(errno));
  if (copied && ::renameat(dir.get(), temporary.c_str(), dir.get(), kEngineFileName) != 0) {
    copied = failure(os_error_text(errno));
  }
  if (!copied) {
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return failure("cannot install " + (folder / kEngineFileName).string() + ": " + copied.error());
  }
  return {};
}

}  // namespace tavelin
