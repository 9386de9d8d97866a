#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QProcess>

#include "desktop/host_protocol.h"

namespace tavelin::qt {

// One run of the window host, spoken to over its standard input and output. Lives on the event
// loop. A request that finds the host too far ahead of the program (too many requests, or too
// many bytes of them, not answered yet) is answered at once with an error and goes no further.
// When the host ends, dies, talks nonsense or does not read what it is sent, it reports
// `on_lost` once and is done; a later window needs a new run.
class HostProcess : public QObject {
 public:
  struct Callbacks {
    // `line_bytes`: the length of the line that carried the message.
    std::function<void(const host_protocol::HostMessage&, std::size_t line_bytes)> on_message;
    std::function<void(const std::string& reason)> on_lost;
  };

  HostProcess(const QString& program, host_protocol::ProgramHello hello, Callbacks callbacks);
  ~HostProcess() override;

  void send(const host_protocol::ProgramMessage& message);
  // The one answer to a request of this run, whose line was `request_bytes` long.
  void answer(const host_protocol::Reply& reply, std::size_t request_bytes);
  // Ends the conversation: the host closes its windows and exits by itself. Nothing is reported
  // any more, and this object deletes itself once the host has ended (or was killed after a
  // while), so the caller drops its pointer.
  void close();
  // At quit, after close(): waits for the host to end so that its pages' storage reaches the disk,
  // and kills it if it has not ended by then. Either way it is gone, and reaped, on return.
  void end_within(int milliseconds);

 private:
  void read_lines();
  // Counts a request of `bytes` as waiting for its answer; or, when that would take the host past
  // the bound of what it may have waiting, counts nothing and says why.
  std::optional<std::string> count_request(std::size_t bytes);
  void lose(const std::string& reason);

  QProcess process_;
  Callbacks callbacks_;
  host_protocol::HostReader reader_;
  QByteArray buffer_;
  std::size_t pending_requests_ = 0;
  std::size_t pending_bytes_ = 0;
  bool overflowing_ = false;  // the host is about to be dropped for not reading
  bool done_ = false;
};

}  // namespace tavelin::qt
