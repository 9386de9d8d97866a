#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "os/result.h"

namespace tavelin {

// A socket of the system, for an event loop to watch: a file descriptor on POSIX.
using NativeSocket = std::intptr_t;

// Owns one socket and closes it on every path.
class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(NativeSocket socket) : socket_(socket) {}
  SocketHandle(SocketHandle&& other) noexcept;
  SocketHandle& operator=(SocketHandle&& other) noexcept;
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle();

  NativeSocket get() const { return socket_; }
  bool valid() const { return socket_ >= 0; }
  void close();

 private:
  NativeSocket socket_ = -1;
};

// One accepted connection of a `LocalListener`. Reads never wait.
class LocalConnection {
 public:
  enum class Read { data, nothing_yet, ended };

  LocalConnection() = default;
  explicit LocalConnection(SocketHandle socket) : socket_(std::move(socket)) {}

  NativeSocket native() const { return socket_.get(); }
  // Appends at most `at_most` bytes of what has arrived. A connection that failed counts as
  // ended.
  Read read_some(std::string& into, std::size_t at_most);
  void close() { socket_.close(); }

 private:
  SocketHandle socket_;
};

// A stream socket listening on a path of the file system (a Unix domain socket), for processes
// of the same user. Accepting never waits.
class LocalListener {
 public:
  struct Accepted {
    enum class Kind {
      connection,
      none_waiting,
      // Out of descriptors or memory: the listener is fine, the connection waits in its queue.
      try_later,
      // The listener cannot accept any more; listen again.
      broken,
    };
    Kind kind = Kind::none_waiting;
    LocalConnection connection;
    std::string error;
  };

  // Listens at `path`, replacing any file there: the caller has made sure that nobody listens
  // on it. The socket file is for its owner alone. A path too long for a socket address is
  // reached through its folder.
  static Result<LocalListener> listen(const std::filesystem::path& path);

  NativeSocket native() const { return socket_.get(); }
  const std::filesystem::path& path() const { return path_; }
  Accepted accept();
  // Whether the path still names this listener's socket file: not after the file was removed
  // or replaced.
  bool holds_path() const;

 private:
  LocalListener(SocketHandle socket, std::filesystem::path path, std::uint64_t device, std::uint64_t inode)
      : socket_(std::move(socket)), path_(std::move(path)), device_(device), inode_(inode) {}

  SocketHandle socket_;
  std::filesystem::path path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

enum class Delivery {
  delivered,
  // No socket at the path, or one that nobody listens on (left by a program that ended).
  nobody_listens,
  // A listener is there, but its queue stayed full for the whole wait.
  busy,
};

// Connects to the listener at `path` and sends `bytes`, waiting at most `wait` for a place in
// its queue and for the sending. Once connected the bytes count as delivered, whatever the
// listener then does with them.
Delivery send_to_listener(const std::filesystem::path& path, std::string_view bytes,
                          std::chrono::milliseconds wait);

}  // namespace tavelin
