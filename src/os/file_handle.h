#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <utility>

namespace tavelin {

// Owns one open file descriptor and closes it on every path.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now; a close can report a write that failed late, so its result matters.
  int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_ = -1;
};

// Whether `descriptor` has something to read (or its end) before `deadline`.
inline bool readable_by(int descriptor, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{descriptor, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Appends all that `descriptor` gives, up to its end, to `bytes`: 0, or the error number of the
// read that failed, ETIMEDOUT when the end has not come by `deadline`, EFBIG when it gives more
// than `max_bytes`.
inline int read_to_end(int descriptor, std::string& bytes,
                       std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                       std::size_t max_bytes = std::string::npos) {
  const bool bounded = deadline != std::chrono::steady_clock::time_point::max();
  char buffer[1 << 16];
  for (;;) {
    if (bounded && !readable_by(descriptor, deadline)) return ETIMEDOUT;
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) return EFBIG;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace tavelin
