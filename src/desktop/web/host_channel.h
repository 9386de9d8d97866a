#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QObject>
#include <QSocketNotifier>

namespace tavelin::web {

// The host's one channel to the program: lines in on standard input, lines out on a duplicate
// of the original standard output. Standard output itself is pointed at standard error first,
// so that a stray print of any library cannot corrupt a message.
class HostChannel : public QObject {
  Q_OBJECT
 public:
  // Moves the channel off standard output and points standard output at standard error; call
  // once, first thing, before anything can print. Gives the channel's descriptor.
  static int take_output();

  // Reads standard input on the event loop and writes to `out_fd`, which it owns.
  explicit HostChannel(int out_fd);
  ~HostChannel() override;
  HostChannel(const HostChannel&) = delete;
  HostChannel& operator=(const HostChannel&) = delete;

  // False when the program is gone.
  bool send(std::string_view line);

 signals:
  void lineReceived(const std::string& line);
  void closed();

 private:
  void read_available();
  void take_lines();

  int out_fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::string buffer_;
  bool skipping_ = false;  // inside a line too long to keep
};

}  // namespace tavelin::web
