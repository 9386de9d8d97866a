/*
 * Keeps the program's windows while a separate host process shows them. entries_, guarded by
 * mutex_, holds each window's definition, last known state, handler, whether the host has it, and
 * an instance number. build records an entry and creates it in the host when it is visible or a
 * host is already running. show, hide, focus and set_title update the entry and send a command
 * only when the host has the window. What the host sends comes back through on_host_message and is
 * checked against label and instance. Each new host bumps host_run_, so answers meant for an
 * earlier host are dropped.
 */
#include "desktop/window_manager.h"

#include <cstdio>

#include "os/heap.h"

namespace tavelin::qt {

namespace hp = host_protocol;

namespace {

// Braced in WindowCreation's member order: changing either order silently swaps fields.
hp::WindowCreation creation_of(const WindowDefinition& definition, bool visible) {
  return {definition.label,      definition.page,       definition.title,  definition.width,
          definition.height,     definition.min_width,  definition.min_height, definition.center,
          definition.resizable,  visible,               definition.parent};
}

WindowEvent::Kind event_kind(hp::WindowReport::Kind kind) {
  using K = hp::WindowReport::Kind;
  switch (kind) {
    case K::CloseRequested: return WindowEvent::Kind::CloseRequested;
    case K::Destroyed: return WindowEvent::Kind::Destroyed;
    case K::Resized: return WindowEvent::Kind::Resized;
    case K::Moved: return WindowEvent::Kind::Moved;
    case K::Focused: return WindowEvent::Kind::Focused;
    case K::Unfocused: return WindowEvent::Kind::Unfocused;
    case K::StateChanged: return WindowEvent::Kind::StateChanged;
    case K::Other:
    // NewDocument never gets here from on_report, which handles it first; here it maps to Other.
    case K::NewDocument: return WindowEvent::Kind::Other;
  }
  // Reached only for a value outside the enumeration.
  return WindowEvent::Kind::Other;
}

std::string no_window_text(std::string_view label) { return "no window with label \"" + std::string(label) + "\""; }

}  // namespace

WindowManager::WindowManager(QString host_program, hp::ProgramHello hello, Callbacks callbacks)
    : host_program_(std::move(host_program)), hello_(std::move(hello)), callbacks_(std::move(callbacks)) {}

WindowManager::~WindowManager() { delete host_; }

bool WindowManager::has(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return entries_.find(label) != entries_.end();
}

std::vector<std::string> WindowManager::labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, entry] : entries_) labels.push_back(label);
  return labels;
}

Result<WindowStateFlags> WindowManager::state(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(label);
  if (found == entries_.end()) return failure(no_window_text(label));
  return found->second.state;
}

WindowBuildResult WindowManager::build(const WindowDefinition& definition) {
  if (definition.label.empty() || definition.page.empty()) {
    // Rejected before any entry exists, as a configuration error.
    return std::unexpected(WindowBuildError{WindowBuildError::Stage::FromConfig, "a window needs a label and a page"});
  }
  {
    std::lock_guard lock(mutex_);
    if (entries_.count(definition.label) != 0) {
      return std::unexpected(WindowBuildError{WindowBuildError::Stage::Build,
                                              "a window with label \"" + definition.label + "\" already exists"});
    }
    // Each entry takes the next instance number, so the third window ever built has 3 even when
    // the first two are gone. It starts with no handler, not in the host, and with only the
    // visibility flag from the definition.
    entries_.emplace(definition.label,
                     Entry{definition, {false, definition.visible, false}, nullptr, false, ++last_instance_});
  }
  // A hidden window waits for its first show unless a host runs anyway: then its page loads now.
  if (definition.visible || host_) create_in_host(definition.label, definition.visible);
  return {};
}

Result<bool> WindowManager::change_entry(std::string_view label, const std::function<void(Entry&)>& change) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(label);
  if (found == entries_.end()) return failure(no_window_text(label));
  change(found->second);
  // Gives whether the host already has the window, read under the same lock as the change.
  return found->second.in_host;
}

Status WindowManager::show(std::string_view label) {
  auto created = change_entry(label, [](Entry& entry) {
    entry.state.visible = true;
    entry.state.minimized = false;
  });
  if (!created) return failure(created.error());
  if (!*created) {
    // A window the host doesn't have yet is created there visible instead of being shown.
    create_in_host(std::string(label), true);
  } else {
    send(hp::WindowCommand{hp::WindowCommand::Op::Show, std::string(label)});
  }
  return {};
}

Status WindowManager::hide(std::string_view label) {
  auto created = change_entry(label, [](Entry& entry) { entry.state.visible = false; });
  if (!created) return failure(created.error());
  // A window the host never got only has its flag changed.
  if (*created) send(hp::WindowCommand{hp::WindowCommand::Op::Hide, std::string(label)});
  return {};
}

Status WindowManager::focus(std::string_view label) {
  auto created = change_entry(label, [](Entry&) {});
  if (!created) return failure(created.error());
  if (*created) send(hp::WindowCommand{hp::WindowCommand::Op::Focus, std::string(label)});
  return {};
}

Status WindowManager::set_title(std::string_view label, std::string_view title) {
  auto created = change_entry(label, [title](Entry& entry) { entry.definition.title = std::string(title); });
  if (!created) return failure(created.error());
  if (*created) send(hp::SetTitle{std::string(label), std::string(title)});
  return {};
}

void WindowManager::destroy(const std::string& label) { remove(label, /*by_request=*/true); }

void WindowManager::remove(const std::string& label, bool by_request) {
  Entry entry;
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(label);
    if (found == entries_.end()) return;
    // The entry is moved out under the lock. The rest runs without the lock, so the callbacks may
    // call back into the manager.
    entry = std::move(found->second);
    entries_.erase(found);
    last = entries_.empty();
  }
  // The host is told only about a window it has.
  if (entry.in_host) send(hp::WindowCommand{hp::WindowCommand::Op::Destroy, label});
  // The host ends by itself with its last window; a window needed later gets a new host.
  if (last) retire_host();
  callbacks_.on_window_destroyed(label);
  deliver(entry.handler, WindowEvent::Kind::Destroyed, {});
  // on_last_window_gone fires only for a removal the program asked for. It does not fire when the
  // host reports the window gone or the host is lost.
  if (last && by_request) callbacks_.on_last_window_gone();
}

void WindowManager::set_handler(std::string_view label, WindowEventHandler handler) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(label);
  if (found != entries_.end()) found->second.handler = std::move(handler);
}

void WindowManager::send(const hp::ProgramMessage& message) {
  // With no host running, the message is dropped.
  if (host_) host_->send(message);
}

void WindowManager::send_event(const hp::PageEvent& event) {
  if (!host_) return;
  hp::Instance instance = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(event.label);
    // Events for a window the host doesn't have are dropped, not queued.
    if (found == entries_.end() || !found->second.in_host) return;
    instance = found->second.instance;
  }
  // Sent with the instance read under the lock, so the event names the window as the manager knew
  // it.
  host_->send_event(event, instance);
}

void WindowManager::answer(const RequestTicket& ticket, const hp::Reply& reply) {
  // The answer to a request of a host that is gone would reach a new page under the same label.
  if (host_ && ticket.host_run == host_run_) host_->answer(ticket.request, reply);
}

void WindowManager::end_host(int milliseconds) {
  if (!host_) return;
  // host_ is cleared first, so later messages go nowhere and a later window starts a fresh host.
  HostProcess* host = host_;
  host_ = nullptr;
  host->close();
  host->end_within(milliseconds);
}

void WindowManager::create_in_host(const std::string& label, bool visible) {
  WindowDefinition definition;
  hp::Instance instance = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(label);
    if (found == entries_.end()) return;
    // Marked as in the host before the message leaves, so reports for it pass is_current.
    found->second.in_host = true;
    definition = found->second.definition;
    instance = found->second.instance;
  }
  // host() starts a host process if none is running.
  host().send(hp::CreateWindow{creation_of(definition, visible), instance});
}

HostProcess& WindowManager::host() {
  if (!host_) {
    // Each start gets a new run number, and every request ticket carries it.
    ++host_run_;
    host_ = new HostProcess(host_program_, hello_,
                            {[this](const hp::HostMessage& message, std::uint64_t request) {
                               on_host_message(message, request);
                             },
                             [this](const std::string& reason) { on_host_lost(reason); }});
  }
  return *host_;
}

void WindowManager::on_host_message(const hp::HostMessage& message, std::uint64_t number) {
  if (const auto* report = std::get_if<hp::WindowReport>(&message)) {
    on_report(*report);
  } else if (const auto* request = std::get_if<hp::PageRequest>(&message)) {
    // The ticket pairs this host run with the host's own request number.
    const RequestTicket ticket{host_run_, number};
    if (is_current(request->label, request->instance)) {
      callbacks_.on_page_request(*request, ticket);
    } else {
      // Answered all the same, so that the host's backlog shrinks; the host hands an answer only
      // to the window instance that asked, so an earlier window's never reaches its successor.
      answer(ticket, hp::Reply{request->label, request->id, false, no_window_text(request->label),
                               request->instance});
    }
  }
}

void WindowManager::on_report(const hp::WindowReport& report) {
  if (report.kind == hp::WindowReport::Kind::Destroyed) {
    // Only the current instance is removed, and not as a request, so no last-window callback
    // follows.
    if (is_current(report.label, report.instance)) remove(report.label, /*by_request=*/false);
    return;
  }
  if (report.kind == hp::WindowReport::Kind::NewDocument) {
    if (is_current(report.label, report.instance) && callbacks_.on_new_document) {
      callbacks_.on_new_document(report.label);
    }
    return;
  }
  WindowEventHandler handler;
  WindowStateFlags state{report.state.minimized, report.state.visible, report.state.focused};
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(report.label);
    // Reports from an older instance, or for a window the host doesn't have, are ignored.
    if (found == entries_.end() || !found->second.in_host || found->second.instance != report.instance) return;
    found->second.state = state;
    handler = found->second.handler;
  }
  // The host has refused the close already. A window nobody watches closes as asked.
  if (report.kind == hp::WindowReport::Kind::CloseRequested && !handler) {
    destroy(report.label);
    return;
  }
  // The handler runs outside the lock, on a copy of the state.
  deliver(handler, event_kind(report.kind), state);
}

bool WindowManager::is_current(const std::string& label, hp::Instance instance) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(label);
  return found != entries_.end() && found->second.in_host && found->second.instance == instance;
}

void WindowManager::on_host_lost(const std::string& reason) {
  std::fprintf(stderr, "[Shell] the window host is gone: %s; its windows count as closed\n", reason.c_str());
  // Retired first, so the removals below send no Destroy command: send finds no host.
  retire_host();
  std::vector<std::string> lost;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, entry] : entries_) {
      if (entry.in_host) lost.push_back(label);
    }
  }
  // A crash is not the user closing the program: no exit request follows, and the tray stays.
  for (const std::string& label : lost) remove(label, /*by_request=*/false);
}

void WindowManager::retire_host() {
  if (!host_) return;
  HostProcess* host = host_;
  host_ = nullptr;
  // Its requests still waiting go now, before the heap is handed back: a run of the host may
  // leave up to its whole backlog, and run after run would add theirs up.
  callbacks_.on_host_gone(host_run_);
  // Once the host is gone, what the windows' life allocated here is free: the tray-only program
  // should not keep it.
  QObject::connect(host, &QObject::destroyed, [] { give_back_free_heap(); });
  host->close();
}

void WindowManager::deliver(const WindowEventHandler& handler, WindowEvent::Kind kind, WindowStateFlags state) {
  // An empty handler means nobody watches this window, and the event is dropped.
  if (handler) handler(WindowEvent{kind, state});
}

}  // namespace tavelin::qt
