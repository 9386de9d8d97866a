// The local socket a later start hands its arguments over: what a later start concludes from
// each state of the running program's socket, and a listener that outlasts a lack of file
// descriptors and notices the loss of its file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "helpers/temp_dir.h"
#include "os/file_handle.h"
#include "os/local_socket.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Kind = LocalListener::Accepted::Kind;

// Timeout given to send_to_listener where the listener is expected either to answer or to be
// absent.
constexpr milliseconds kWait{500};

// Everything that arrives on the connection until its sender has gone.
std::string read_all(LocalConnection& connection) {
  std::string bytes;
  // Gives up after 1000 attempts, at least about one second when nothing arrives. It then marks
  // the result so that a missing end shows up in the comparison.
  for (int tries = 0; tries < 1000; ++tries) {
    switch (connection.read_some(bytes, 4096)) {
      case LocalConnection::Read::ended:
        return bytes;
      case LocalConnection::Read::nothing_yet:
        ::usleep(1000);
        break;
      case LocalConnection::Read::data:
        break;
    }
  }
  return bytes + "<no end>";
}

LocalListener listening(const fs::path& path) {
  auto listener = LocalListener::listen(path);
  EXPECT_TRUE(listener) << listener.error();
  return std::move(*listener);
}

// A connection that only queues, as a start that hangs before writing does.
FileHandle queued_connection(const fs::path& path) {
  // Non-blocking, so connect fails instead of waiting once the listener's queue is full, which
  // ends the filling loop in the queue test.
  FileHandle fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // An empty handle signals that the connection was refused.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return FileHandle();
  return fd;
}

TEST(LocalSocket, ALaterStartHandsItsBytesToTheListener) {
  TempDir temp;
  const fs::path path = temp.path() / "instance.sock";
  // Short paths and paths longer than a socket address holds alike.
  const fs::path deep = temp.path() / std::string(60, 'd') / std::string(60, 'e') / "instance.sock";
  fs::create_directories(deep.parent_path());
  for (const fs::path& at : {path, deep}) {
    LocalListener listener = listening(at);
    struct stat info {};
    ASSERT_EQ(::stat(at.c_str(), &info), 0) << at;
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "for its owner alone";
    // No start has connected yet, so accept reports nothing waiting instead of blocking.
    EXPECT_EQ(listener.accept().kind, Kind::none_waiting);

    // The newline-terminated bytes arrive unchanged once the listener accepts.
    EXPECT_EQ(send_to_listener(at, "[\"tavelin\"]\n", kWait), Delivery::delivered);
    auto accepted = listener.accept();
    ASSERT_EQ(accepted.kind, Kind::connection) << accepted.error;
    EXPECT_EQ(read_all(accepted.connection), "[\"tavelin\"]\n");
  }
}

TEST(LocalSocket, OnlyAMissingOrDeadSocketCountsAsNobodyListening) {
  TempDir temp;
  const fs::path path = temp.path() / "instance.sock";
  EXPECT_EQ(send_to_listener(path, "x\n", kWait), Delivery::nobody_listens) << "no file";
  {
    // Ending the listener at the close of this block leaves its socket file behind.
    LocalListener crashed = listening(path);
  }
  ASSERT_TRUE(fs::is_socket(path)) << "a program that ended leaves its file";
  EXPECT_EQ(send_to_listener(path, "x\n", kWait), Delivery::nobody_listens) << "a file nobody listens on";

  // A listener whose queue is full is there all the same: a later start must not take its place.
  LocalListener listener = listening(path);
  std::vector<FileHandle> queue;
  int queue_length = 0;
  // The system's listen queue limit sets how many connections must be queued before the listener
  // counts as full.
  std::ifstream("/proc/sys/net/core/somaxconn") >> queue_length;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // Each queued connection takes one descriptor here, so the hard limit must allow the whole queue
  // plus a margin.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < static_cast<rlim_t>(queue_length) + 64) {
    GTEST_SKIP() << "needs more file descriptors than the queue holds";
  }
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  // Connects until the queue refuses one; every handle is kept open so its place stays taken.
  for (FileHandle next = queued_connection(path); next.valid(); next = queued_connection(path)) {
    queue.push_back(std::move(next));
  }
  ASSERT_GT(queue.size(), static_cast<std::size_t>(queue_length));
  const auto start = std::chrono::steady_clock::now();
  // A full queue gives busy, not nobody_listens, and only after waiting most of the 200 ms for
  // room.
  EXPECT_EQ(send_to_listener(path, "x\n", milliseconds(200)), Delivery::busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150)) << "it waited for a place";

  // One place free: the next start gets it.
  ASSERT_EQ(listener.accept().kind, Kind::connection);
  // Accepting one queued connection freed a place, so this delivery succeeds.
  EXPECT_EQ(send_to_listener(path, "x\n", kWait), Delivery::delivered);
}

TEST(LocalSocket, AListenerOutOfDescriptorsKeepsItsQueue) {
  TempDir temp;
  const fs::path path = temp.path() / "instance.sock";
  LocalListener listener = listening(path);
  ASSERT_EQ(send_to_listener(path, "first\n", kWait), Delivery::delivered);

  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  std::vector<FileHandle> filler;
  rlimit low = saved;
  // A soft limit of 64, with descriptor 0 duplicated until dup fails, leaves no descriptor free
  // for accept.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  for (FileHandle fd(::dup(0)); fd.valid(); fd = FileHandle(::dup(0))) filler.push_back(std::move(fd));
  auto refused = listener.accept();
  // With no descriptor to spare, accept reports try_later and the waiting connection stays queued.
  EXPECT_EQ(refused.kind, Kind::try_later) << refused.error;
  filler.clear();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  // Once the limit is restored, the same connection is accepted with its bytes intact, and the
  // listener still owns its file.
  auto accepted = listener.accept();
  ASSERT_EQ(accepted.kind, Kind::connection) << accepted.error;
  EXPECT_EQ(read_all(accepted.connection), "first\n");
  EXPECT_TRUE(listener.holds_path());
}

TEST(LocalSocket, AListenerKnowsWhenItsFileIsGoneOrAnothersNow) {
  TempDir temp;
  const fs::path path = temp.path() / "instance.sock";
  LocalListener first = listening(path);
  EXPECT_TRUE(first.holds_path());
  fs::remove(path);
  // Removing the file is noticed, and a later start finds nobody listening.
  EXPECT_FALSE(first.holds_path()) << "removed";
  EXPECT_EQ(send_to_listener(path, "x\n", kWait), Delivery::nobody_listens);

  LocalListener second = listening(path);
  // A new listener at the same path means the path no longer names the first one's socket.
  EXPECT_FALSE(first.holds_path()) << "replaced by another listener";
  EXPECT_TRUE(second.holds_path());
  fs::remove(path);
  fs::create_directory(path);
  // A folder at the path also counts as losing it.
  EXPECT_FALSE(second.holds_path()) << "replaced by a folder";
}

}  // namespace
}  // namespace tavelin::testing
