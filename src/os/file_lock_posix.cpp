/*
 * Takes an exclusive flock on a file opened for reading and writing, and keeps its descriptor as
 * the handle; the destructor's close releases the lock.
 */
#include "os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/paths.h"

namespace tavelin {

Result<FileLock> FileLock::take(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure("cannot open " + file.string() + ": " + os_error_text(errno));
  FileLock lock(fd);
  // A signal that breaks the wait retries it; on any other failure the return destroys `lock`,
  // whose destructor closes the descriptor.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return failure("cannot lock " + file.string() + ": " + os_error_text(errno));
  }
  return lock;
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace tavelin
