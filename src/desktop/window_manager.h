#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "config/app_context.h"
#include "os/result.h"
#include "desktop/host_protocol.h"
#include "desktop/host_process.h"
#include "shell/window_events.h"

namespace tavelin::qt {

// Goes with a page request to its answer: the run of the host that sent it, so that the answer
// reaches that run and no later one, and the request's number in that run.
struct RequestTicket {
  std::uint64_t host_run = 0;
  std::uint64_t request = 0;
};

// The program's windows by label: their definitions and last reported state, and the window
// host that shows them. The host runs only while a window needs it: a window built hidden is
// only recorded, and the host starts when a window is first shown. Each window built gets an
// instance number of its own; what the host says about an earlier window of the same label is
// dropped.
//
// Queries are answered from the record under a lock, from any thread; every change runs on the
// event loop.
class WindowManager : public QObject {
 public:
  struct Callbacks {
    std::function<void(const host_protocol::PageRequest&, RequestTicket)> on_page_request;
    std::function<void(const std::string& label)> on_window_destroyed;
    // The last window was destroyed as the program asked.
    std::function<void()> on_last_window_gone;
    // A run of the host is over: what it asked for can no longer be answered.
    std::function<void(std::uint64_t host_run)> on_host_gone;
    // The window's page is another document now; the one before it is gone.
    std::function<void(const std::string& label)> on_new_document;
  };

  WindowManager(QString host_program, host_protocol::ProgramHello hello, Callbacks callbacks);
  ~WindowManager() override;

  // Any thread.
  bool has(std::string_view label) const;
  std::vector<std::string> labels() const;
  Result<WindowStateFlags> state(std::string_view label) const;

  // Event loop only.
  WindowBuildResult build(const WindowDefinition& definition);
  Status show(std::string_view label);
  Status hide(std::string_view label);
  Status focus(std::string_view label);
  Status set_title(std::string_view label, std::string_view title);
  void destroy(const std::string& label);
  void set_handler(std::string_view label, WindowEventHandler handler);
  void send(const host_protocol::ProgramMessage& message);
  // To the page shown now under the event's label, after the answers it was already owed.
  void send_event(const host_protocol::PageEvent& event);
  void answer(const RequestTicket& ticket, const host_protocol::Reply& reply);
  // At quit: closes the host, gives it a moment to put its pages' storage on the disk, and ends
  // it if it has not gone by then.
  void end_host(int milliseconds);

 private:
  struct Entry {
    WindowDefinition definition;
    WindowStateFlags state;
    WindowEventHandler handler;
    bool in_host = false;
    host_protocol::Instance instance = 0;
  };

  bool is_current(const std::string& label, host_protocol::Instance instance) const;
  // Changes the window's entry under the lock: whether the host has the window, or the error for
  // a label we do not know.
  Result<bool> change_entry(std::string_view label, const std::function<void(Entry&)>& change);
  void remove(const std::string& label, bool by_request);
  void create_in_host(const std::string& label, bool visible);
  HostProcess& host();
  void on_host_message(const host_protocol::HostMessage& message, std::uint64_t request);
  void on_report(const host_protocol::WindowReport& report);
  void on_host_lost(const std::string& reason);
  void retire_host();
  void deliver(const WindowEventHandler& handler, WindowEvent::Kind kind, WindowStateFlags state);

  const QString host_program_;
  const host_protocol::ProgramHello hello_;
  Callbacks callbacks_;
  mutable std::mutex mutex_;  // guards entries_ for the queries of other threads
  std::map<std::string, Entry, std::less<>> entries_;
  host_protocol::Instance last_instance_ = 0;
  HostProcess* host_ = nullptr;
  std::uint64_t host_run_ = 0;  // counts the hosts started
};

}  // namespace tavelin::qt
