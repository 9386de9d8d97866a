#include "desktop/single_instance.h"

#include <chrono>
#include <cstdio>

#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include "os/file_lock.h"
#include "os/private_folder.h"

namespace tavelin::qt {
namespace {

using std::chrono::milliseconds;

constexpr char kSocketName[] = "instance.sock";
constexpr char kLockName[] = "instance.lock";
// How long a later start waits for a place in the running program's queue.
constexpr milliseconds kHandOverWait{2000};
// A later start writes its line at once and leaves; nothing honest needs more of either.
constexpr int kOpenConnectionsAtMost = 4;
constexpr int kConnectionDeadlineMs = 2000;
constexpr std::size_t kLineAtMost = 65536;
// Out of descriptors: the waiting connections stay queued until some are free again.
constexpr int kAcceptRetryMs = 250;
// How often the socket file is looked at: a cleaner of temporary or cache folders may remove it.
constexpr int kSocketCheckMs = 10000;

// One connection of a later start: its line of arguments, or nothing once it ends, sends too
// much or outstays its deadline.
class HandOverConnection : public QObject {
 public:
  HandOverConnection(LocalConnection socket, std::function<void(std::string_view)> on_line,
                     std::function<void(QObject*)> on_done, QObject* parent)
      : QObject(parent), socket_(std::move(socket)), on_line_(std::move(on_line)), on_done_(std::move(on_done)) {
    notifier_ = new QSocketNotifier(socket_.native(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { read(); });
    QTimer::singleShot(kConnectionDeadlineMs, this, [this] { finish(); });
  }

 private:
  void read() {
    while (!done_ && buffer_.size() <= kLineAtMost) {
      switch (socket_.read_some(buffer_, kLineAtMost + 1 - buffer_.size())) {
        case LocalConnection::Read::nothing_yet:
          return;
        case LocalConnection::Read::ended:
          return finish();
        case LocalConnection::Read::data:
          if (auto end = buffer_.find('\n'); end != std::string::npos) {
            on_line_(std::string_view(buffer_).substr(0, end));
            return finish();
          }
      }
    }
    finish();
  }

  void finish() {
    if (done_) return;
    done_ = true;
    // A notifier must let go of its descriptor before the descriptor is closed.
    notifier_->setEnabled(false);
    socket_.close();
    on_done_(this);
  }

  LocalConnection socket_;
  std::function<void(std::string_view)> on_line_;
  std::function<void(QObject*)> on_done_;
  QSocketNotifier* notifier_ = nullptr;
  std::string buffer_;
  bool done_ = false;
};

std::string arguments_line(const std::vector<std::string>& args) {
  return nlohmann::json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

SingleInstance::SingleInstance() {
  socket_check_.setInterval(kSocketCheckMs);
  connect(&socket_check_, &QTimer::timeout, this, [this] { check_socket(); });
}

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(const std::vector<std::string>& args) {
  std::unique_ptr<SingleInstance> guard(new SingleInstance());
  const auto folder = prepare_private_folder();
  // The printer plug-in, registered next, needs the same folder to install the engine in and
  // ends the start with this reason: a line here would only say it twice.
  if (!folder) return guard;
  guard->socket_path_ = *folder / kSocketName;
  const auto lock = FileLock::take(*folder / kLockName);
  if (!lock) std::fprintf(stderr, "[Shell] %s; two starts at once may both run\n", lock.error().c_str());
  switch (send_to_listener(guard->socket_path_, arguments_line(args), kHandOverWait)) {
    case Delivery::delivered:
      return nullptr;
    case Delivery::busy:
      return failure("another program of this user runs but takes no later start now; try again");
    case Delivery::nobody_listens:
      break;
  }
  // Nobody answers, so a socket file left there is a crashed program's.
  guard->listen();
  guard->socket_check_.start();
  return guard;
}

void SingleInstance::listen() {
  auto listener = LocalListener::listen(socket_path_);
  if (!listener) return report("cannot listen for later starts: " + listener.error());
  listener_.emplace(std::move(*listener));
  listener_notifier_ = new QSocketNotifier(listener_->native(), QSocketNotifier::Read, this);
  connect(listener_notifier_, &QSocketNotifier::activated, this, [this] { on_listener_ready(); });
  problem_reported_ = false;
}

void SingleInstance::stop_listening() {
  if (listener_notifier_) {
    // Possibly from inside the notifier's own signal: it goes once that has returned.
    listener_notifier_->setEnabled(false);
    listener_notifier_->deleteLater();
    listener_notifier_ = nullptr;
  }
  listener_.reset();
}

// Under the start lock, as at start: a start that found no socket meanwhile runs as the program
// now, and its socket is left alone.
void SingleInstance::listen_again() {
  stop_listening();
  const auto folder = prepare_private_folder();
  if (!folder) return report("cannot listen for later starts: " + folder.error());
  const auto lock = FileLock::take(socket_path_.parent_path() / kLockName);
  if (send_to_listener(socket_path_, {}, kHandOverWait) != Delivery::nobody_listens) {
    std::fprintf(stderr, "[Shell] another program took the socket for later starts\n");
    socket_check_.stop();
    return;
  }
  listen();
  if (listener_) std::fprintf(stderr, "[Shell] listening for later starts again\n");
}

void SingleInstance::on_listener_ready() {
  while (open_connections_ < kOpenConnectionsAtMost) {
    auto accepted = listener_->accept();
    switch (accepted.kind) {
      case LocalListener::Accepted::Kind::connection:
        ++open_connections_;
        problem_reported_ = false;
        new HandOverConnection(
            std::move(accepted.connection), [this](std::string_view line) { take_arguments(line); },
            [this](QObject* connection) { on_connection_done(connection); }, this);
        continue;
      case LocalListener::Accepted::Kind::none_waiting:
        return;
      case LocalListener::Accepted::Kind::try_later:
        return pause_accepting(accepted.error);
      case LocalListener::Accepted::Kind::broken:
        report("the socket for later starts failed: " + accepted.error);
        return listen_again();
    }
  }
  // The others wait in the system's queue until one of these is done.
  listener_notifier_->setEnabled(false);
}

void SingleInstance::pause_accepting(const std::string& why) {
  report("later starts wait: " + why);
  listener_notifier_->setEnabled(false);
  QTimer::singleShot(kAcceptRetryMs, this, [this] {
    if (listener_notifier_ && open_connections_ < kOpenConnectionsAtMost) listener_notifier_->setEnabled(true);
  });
}

void SingleInstance::on_connection_done(QObject* connection) {
  --open_connections_;
  connection->deleteLater();
  if (listener_notifier_) listener_notifier_->setEnabled(true);
}

void SingleInstance::check_socket() {
  if (!listener_ || !listener_->holds_path()) listen_again();
}

void SingleInstance::take_arguments(std::string_view line) {
  auto args = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
  if (!args.is_array()) return;
  std::vector<std::string> texts;
  for (const auto& arg : args) {
    if (arg.is_string()) texts.push_back(arg.get<std::string>());
  }
  if (handler_) handler_(texts);
}

// One line for a run of the same trouble, not one for each time it is met.
void SingleInstance::report(const std::string& line) {
  if (problem_reported_) return;
  problem_reported_ = true;
  std::fprintf(stderr, "[Shell] %s\n", line.c_str());
}

}  // namespace tavelin::qt
