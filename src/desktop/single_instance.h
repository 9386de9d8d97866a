#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QTimer>

#include "os/local_socket.h"
#include "os/result.h"

class QSocketNotifier;

namespace tavelin::qt {

// One running program per user. The first start listens on a local socket in the user's private
// folder; a later start hands its arguments over it and ends. Two starts at the same moment are
// put in order by a lock file beside the socket, so exactly one of them listens.
//
// Whatever connects, the socket stays: a few connections are taken at a time, each for a short
// while, and the rest wait in the system's queue, where they cost this process no descriptor.
// A socket lost all the same (its file removed, the listener failing) is made again.
class SingleInstance : public QObject {
 public:
  using ArgumentsHandler = std::function<void(const std::vector<std::string>& args)>;

  // This program's guard; null when another program of this user took the arguments. An error
  // when another program runs but cannot take them now. In both of these cases this one ends.
  static Result<std::unique_ptr<SingleInstance>> claim(const std::vector<std::string>& args);

  // From now on the arguments of later starts go to `handler`, on the event loop.
  void set_handler(ArgumentsHandler handler) { handler_ = std::move(handler); }

 private:
  SingleInstance();
  void listen();
  void stop_listening();
  void listen_again();
  void on_listener_ready();
  void pause_accepting(const std::string& why);
  void on_connection_done(QObject* connection);
  void check_socket();
  void take_arguments(std::string_view line);
  void report(const std::string& line);

  std::filesystem::path socket_path_;
  std::optional<LocalListener> listener_;
  QSocketNotifier* listener_notifier_ = nullptr;
  int open_connections_ = 0;
  QTimer socket_check_;
  bool problem_reported_ = false;
  ArgumentsHandler handler_;
};

}  // namespace tavelin::qt
