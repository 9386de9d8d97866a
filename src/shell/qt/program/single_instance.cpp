/*
 * Keeps one running program per user. claim finds the per-user engine folder, checks that it is
 * private, takes an exclusive flock on instance.lock, then tries to connect to instance.sock. If a
 * server answers, the arguments go over as one JSON array line and claim returns null. Otherwise
 * it removes any leftover socket and listens. Each incoming connection yields at most one line,
 * and take_arguments passes its string elements to handler_.
 */
#include "shell/qt/program/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <QLocalSocket>
#include <QVariant>

#include <nlohmann/json.hpp>

#include "os/engine_location.h"
#include "os/paths.h"

namespace tavelin::qt {
namespace {

constexpr int kConnectMs = 2000;

// The folder must be this user's alone: anyone who could put a socket there could receive the
// arguments, or keep the program from starting.
bool private_folder_ready(const std::filesystem::path& folder) {
  // EEXIST is accepted. lstat then checks that the path is a real directory rather than a symlink,
  // that the effective user owns it, and that it has no group or other permission bits.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Holds the start-up lock while it lives.
class StartLock {
 public:
  // O_NOFOLLOW refuses a symlink at the lock path; if the open fails, no lock is taken and the
  // start goes on without one.
  explicit StartLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    // flock blocks until an earlier start's StartLock is destroyed, which happens when its claim
    // returns after listening; the waiting start then finds the server.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StartLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

 private:
  int fd_;
};

bool hand_over(const QString& socket_path, const std::vector<std::string>& args) {
  QLocalSocket socket;
  socket.connectToServer(socket_path);
  if (!socket.waitForConnected(kConnectMs)) return false;
  // The arguments go as one compact JSON array with a newline; bytes that are not UTF-8 become
  // U+FFFD instead of causing a throw.
  const std::string line = nlohmann::json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  socket.write(line.data(), static_cast<qint64>(line.size()));
  // Once connected, the handover counts as done even if the wait for the write times out.
  socket.waitForBytesWritten(kConnectMs);
  socket.disconnectFromServer();
  return true;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::vector<std::string>& args) {
  const std::filesystem::path folder =
      linux_engine_folder([](const char* name) { return env_var(name); }, static_cast<std::uint32_t>(::geteuid()));
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  if (!private_folder_ready(folder)) {
    std::fprintf(stderr, "[Shell] %s is not a private folder; not checking for another running program\n",
                 folder.c_str());
    return instance;
  }
  StartLock lock(folder / "instance.lock");
  const QString socket_path = QString::fromStdString((folder / "instance.sock").string());
  if (hand_over(socket_path, args)) return nullptr;
  // Nobody answers, so a socket file left there is a crashed program's.
  QLocalServer::removeServer(socket_path);
  // UserAccessOption limits the socket to this user.
  instance->server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!instance->server_.listen(socket_path)) {
    std::fprintf(stderr, "[Shell] cannot listen for later starts: %s\n",
                 instance->server_.errorString().toUtf8().constData());
    return instance;
  }
  // The captured pointer is also the connection's context object, so the slot goes away with the
  // instance.
  connect(&instance->server_, &QLocalServer::newConnection, instance.get(), [raw = instance.get()] { raw->on_connection(); });
  return instance;
}

void SingleInstance::on_connection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // A start that wrote and left at once may be seen only as disconnected, so both signals read.
    auto take = [this, socket] {
      // The "taken" property lets each socket yield at most one line, whichever signal arrives
      // first; a socket holding more than 65536 bytes without a complete line is aborted.
      if (socket->property("taken").toBool() || !socket->canReadLine()) {
        if (socket->bytesAvailable() > 65536) socket->abort();
        return;
      }
      socket->setProperty("taken", true);
      take_arguments(socket->readLine(65536));
    };
    connect(socket, &QLocalSocket::readyRead, this, take);
    connect(socket, &QLocalSocket::disconnected, this, [socket, take] {
      take();
      socket->deleteLater();
    });
  }
}

void SingleInstance::take_arguments(const QByteArray& line) {
  // Parsing without exceptions gives a discarded value for bad text, which fails is_array;
  // elements that are not strings are dropped.
  auto args = nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
  if (!args.is_array()) return;
  std::vector<std::string> texts;
  for (const auto& arg : args) {
    if (arg.is_string()) texts.push_back(arg.get<std::string>());
  }
  // Arguments that arrive before set_handler are dropped.
  if (handler_) handler_(texts);
}

}  // namespace tavelin::qt
