/*
 * Implements the local socket on Unix domain sockets. SocketAddress builds the address for a path,
 * reaching a too-long path through /proc/self/fd of its opened folder. `listen` binds a
 * non-blocking socket and records the socket file's device and inode, which `holds_path` compares
 * with whatever is at the path later. `accept` and `read_some` sort errno into the header's kinds,
 * while `send_to_listener` uses a blocking socket bounded by a send timeout.
 */
#include "os/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "os/file_handle.h"
#include "os/paths.h"

namespace tavelin {
namespace {

int fd_of(const SocketHandle& socket) { return static_cast<int>(socket.get()); }

// The address of a socket file. A path longer than an address holds is reached through its
// folder, opened here and held as long as the address is used.
class SocketAddress {
 public:
  static Result<SocketAddress> of(const std::filesystem::path& path) {
    SocketAddress address;
    std::string text = path.string();
    // sun_path needs room for the terminator, so a text as long as the array is already too long.
    if (text.size() >= sizeof address.value_.sun_path) {
      // O_PATH opens the folder only as a name to reach through. folder_ stays open inside the
      // address, so the /proc link keeps naming that folder while the address is used.
      address.folder_ = FileHandle(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!address.folder_.valid()) {
        return failure("cannot open " + path.parent_path().string() + ": " + os_error_text(errno));
      }
      // For a folder opened as descriptor 7 and the file "s.sock", this gives
      // "/proc/self/fd/7/s.sock".
      text = "/proc/self/fd/" + std::to_string(address.folder_.get()) + "/" + path.filename().string();
      if (text.size() >= sizeof address.value_.sun_path) return failure(path.string() + ": the name is too long");
    }
    address.value_.sun_family = AF_UNIX;
    std::memcpy(address.value_.sun_path, text.c_str(), text.size() + 1);
    return address;
  }

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&value_); }
  socklen_t size() const { return sizeof value_; }
  const char* file() const { return value_.sun_path; }

 private:
  SocketAddress() = default;
  FileHandle folder_;
  sockaddr_un value_{};
};

// lstat judges a link at the path itself, not its target; anything but a socket gives no identity.
std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_of(const SocketAddress& address) {
  struct stat info {};
  if (::lstat(address.file(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return std::pair<std::uint64_t, std::uint64_t>(info.st_dev, info.st_ino);
}

}  // namespace

SocketHandle::SocketHandle(SocketHandle&& other) noexcept : socket_(std::exchange(other.socket_, -1)) {}

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
  if (this != &other) {
    close();
    socket_ = std::exchange(other.socket_, -1);
  }
  return *this;
}

SocketHandle::~SocketHandle() { close(); }

void SocketHandle::close() {
  if (socket_ >= 0) ::close(static_cast<int>(std::exchange(socket_, -1)));
}

LocalConnection::Read LocalConnection::read_some(std::string& into, std::size_t at_most) {
  const std::size_t had = into.size();
  // Grows the string so read writes straight into it, then shrinks it to what arrived; on failure
  // or end nothing is kept.
  into.resize(had + at_most);
  const ssize_t got = ::read(fd_of(socket_), into.data() + had, at_most);
  into.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got > 0) return Read::data;
  // Zero bytes (the peer closed) and errors other than these end the connection.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Read::nothing_yet;
  return Read::ended;
}

Result<LocalListener> LocalListener::listen(const std::filesystem::path& path) {
  auto address = SocketAddress::of(path);
  if (!address) return failure(address.error());
  SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return failure(os_error_about("cannot make a socket", errno));
  // An old file at the path is removed first, since bind fails when the name exists; a missing
  // file is fine.
  if (::unlink(address->file()) != 0 && errno != ENOENT) {
    return failure(os_error_about("cannot remove " + path.string(), errno));
  }
  if (::bind(fd_of(socket), address->get(), address->size()) != 0) {
    return failure(os_error_about("cannot bind " + path.string(), errno));
  }
  // The folder is the user's alone already; the file says so too.
  if (::chmod(address->file(), 0600) != 0) return failure(os_error_about("cannot make " + path.string() + " private", errno));
  // The longest queue the system allows: a connection waiting there costs this process nothing.
  if (::listen(fd_of(socket), SOMAXCONN) != 0) return failure(os_error_about("cannot listen on " + path.string(), errno));
  const auto identity = identity_of(*address);
  if (!identity) return failure(path.string() + " went away as it was made");
  return LocalListener(std::move(socket), path, identity->first, identity->second);
}

LocalListener::Accepted LocalListener::accept() {
  const int fd = ::accept4(fd_of(socket_), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) return {Accepted::Kind::connection, LocalConnection(SocketHandle(fd)), {}};
  switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
      return {Accepted::Kind::none_waiting, {}, {}};
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return {Accepted::Kind::try_later, {}, os_error_text(errno)};
    default:
      return {Accepted::Kind::broken, {}, os_error_text(errno)};
  }
}

bool LocalListener::holds_path() const {
  // Builds the address again, so a folder that cannot be opened, or a name too long, counts as not
  // held.
  auto address = SocketAddress::of(path_);
  if (!address) return false;
  const auto identity = identity_of(*address);
  return identity && identity->first == device_ && identity->second == inode_;
}

Delivery send_to_listener(const std::filesystem::path& path, std::string_view bytes,
                          std::chrono::milliseconds wait) {
  auto address = SocketAddress::of(path);
  if (!address) return Delivery::nobody_listens;
  SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return Delivery::nobody_listens;
  // On Linux a connect to a full queue waits for the send timeout, then fails with EAGAIN.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  // For a wait of 1500 ms, seconds is 1 and the remaining 500 ms become 500000 microseconds.
  const timeval timeout{static_cast<time_t>(seconds.count()),
                        static_cast<suseconds_t>(std::chrono::microseconds(wait - seconds).count())};
  ::setsockopt(fd_of(socket), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd_of(socket), address->get(), address->size()) != 0) {
    // Only errors of waiting count as busy. Others, such as ECONNREFUSED from a socket nobody
    // listens on or ENOENT for a missing file, count as nobody listening.
    const bool waiting = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EINTR;
    return waiting ? Delivery::busy : Delivery::nobody_listens;
  }
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a listener that closed early into an error that ends the loop, not a
    // SIGPIPE.
    const ssize_t sent = ::send(fd_of(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return Delivery::delivered;
}

}  // namespace tavelin
