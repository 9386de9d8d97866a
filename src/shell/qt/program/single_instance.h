#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLocalServer>
#include <QObject>

namespace tavelin::qt {

// One running program per user. The first start listens on a local socket in the user's private
// folder; a later start hands its arguments over it and ends. Two starts at the same moment are
// put in order by a lock file beside the socket, so exactly one of them listens.
class SingleInstance : public QObject {
 public:
  using ArgumentsHandler = std::function<void(const std::vector<std::string>& args)>;

  // Null when another program of this user took the arguments; then this one ends.
  static std::unique_ptr<SingleInstance> claim(const std::vector<std::string>& args);

  // From now on the arguments of later starts go to `handler`, on the event loop.
  void set_handler(ArgumentsHandler handler) { handler_ = std::move(handler); }

 private:
  SingleInstance() = default;
  void on_connection();
  void take_arguments(const QByteArray& line);

  QLocalServer server_;
  ArgumentsHandler handler_;
};

}  // namespace tavelin::qt
