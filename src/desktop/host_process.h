#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <QObject>
#include <QProcess>

#include "desktop/host_protocol.h"

namespace tavelin::qt {

// One run of the window host, spoken to over its standard input and output. Lives on the event
// loop. Each page gets its answers in the order it sent its requests, whatever order the
// commands end in, and an event only after the answers it was already owed: a page never learns
// something older after something newer. A request that finds the host too far ahead of the
// program (too many requests, or too many bytes of them, not answered yet) is answered at once
// with an error and goes no further. When the host ends, dies, talks nonsense or does not read
// what it is sent, it reports `on_lost` once and is done; a later window needs a new run.
class HostProcess : public QObject {
 public:
  struct Callbacks {
    // A request comes with its number in this run, which its answer names.
    std::function<void(const host_protocol::HostMessage&, std::uint64_t request)> on_message;
    std::function<void(const std::string& reason)> on_lost;
  };

  HostProcess(const QString& program, host_protocol::ProgramHello hello, Callbacks callbacks);
  ~HostProcess() override;

  void send(const host_protocol::ProgramMessage& message);
  // An event for the page of the window `instance`: at once, unless answers of that page wait
  // for an earlier one; then right behind them.
  void send_event(const host_protocol::PageEvent& event, host_protocol::Instance instance);
  // The one answer to the request numbered `request`. It goes once the page's earlier requests
  // are answered; one too long for the channel goes as an error.
  void answer(std::uint64_t request, const host_protocol::Reply& reply);
  // Ends the conversation: the host closes its windows and exits by itself. Nothing is reported
  // any more, and this object deletes itself once the host has ended (or was killed after a
  // while), so the caller drops its pointer.
  void close();
  // At quit, after close(): waits for the host to end so that its pages' storage reaches the disk,
  // and kills it if it has not ended by then. Either way it is gone, and reaped, on return.
  void end_within(int milliseconds);

 private:
  // A request that waits for its answer, or whose answer waits for an earlier one of its page;
  // or an event that waits for the answers ahead of it.
  struct Waiting {
    std::uint64_t request = 0;         // 0 for an event
    std::size_t bytes = 0;             // of the request's line
    std::optional<std::string> line;   // the answer (or the event), once there
  };
  using Page = std::pair<std::string, host_protocol::Instance>;
  // Bytes given to the host's input, counted from its start: [begin, end).
  struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };

  void read_lines();
  void take_request(const host_protocol::PageRequest& request, std::size_t bytes);
  // The answer's line, or an error in its place, and how many bytes were built for it.
  std::pair<std::string, std::size_t> answer_line(const host_protocol::Reply& reply, bool first_of_page);
  bool may_hold(std::size_t bytes);
  void release_held(std::deque<Waiting>& waiting);
  void send_line(std::string line, bool released = false);
  std::uint64_t unread_released();
  void trim_when_sent();
  void lose(const std::string& reason);

  QProcess process_;
  Callbacks callbacks_;
  host_protocol::HostReader reader_;
  QByteArray buffer_;
  std::map<Page, std::deque<Waiting>> waiting_;
  std::uint64_t last_request_ = 0;
  std::size_t waiting_requests_ = 0;
  std::size_t waiting_bytes_ = 0;  // of the waiting requests' lines
  std::size_t held_bytes_ = 0;     // of the answers and events that wait for an earlier answer
  // Held lines that went to the host together once their turn came, and that it may not have read
  // yet. They are the program's doing, not the host's: they count to the held bytes, not to the
  // bytes the host leaves unread.
  std::deque<Span> released_;
  std::uint64_t queued_total_ = 0;  // bytes given to the host's input so far
  std::size_t bytes_since_trim_ = 0;
  bool trim_due_ = false;  // the heap goes back once the host has read what is owed to it
  bool overflowing_ = false;  // the host is about to be dropped for not reading
  bool done_ = false;
};

}  // namespace tavelin::qt
