#include "desktop/qt_shell.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "os/fatal.h"
#include "app/window_lifecycle.h"
#include "commands/dispatch.h"
#include "config/command_grants.h"
#include "os/paths.h"
#include "os/printer_lister.h"
#include "pages/page_router.h"
#include "shell/invoke.h"
#include "desktop/main_thread.h"
#include "desktop/message_dialog.h"
#include "desktop/notifier.h"

namespace tavelin::qt {

namespace hp = host_protocol;

namespace {

constexpr char kHostFileName[] = "tavelin-web";
constexpr int kHostQuitWaitMs = 5000;
// How long the end waits for the changes the pages asked for before it: a command takes
// milliseconds, so this is only for one stuck on a slow disk.
constexpr int kQuitChangesWaitMs = 5000;

QString host_program() {
  auto exe = current_exe_path();
  if (!exe) return QString::fromLatin1(kHostFileName);
  return QString::fromStdString((exe->parent_path() / kHostFileName).string());
}

hp::ProgramHello host_hello(const AppContext& context) {
  hp::ProgramHello hello;
  if (auto folder = user_data_folder()) hello.storage_folder = (*folder / "webview").string();
  hello.icon = {context.default_window_icon.width, context.default_window_icon.height,
                context.default_window_icon.pixels};
  return hello;
}

// A later start asks for the main window unless it is a start at login, which asks for nothing.
bool asks_for_main_window(const std::vector<std::string>& args) {
  return !(args.size() == 2 && args[1] == "--minimized");
}

}  // namespace

QtShell::QtShell(ShellParts parts, AppContext context)
    : parts_(std::move(parts)), context_(std::move(context)) {
  windows_ = std::make_unique<WindowManager>(
      host_program(), host_hello(context_),
      WindowManager::Callbacks{[this](const hp::PageRequest& request, RequestTicket ticket) {
                                 on_page_request(request, ticket);
                               },
                               [this](const std::string& label) { subscriptions_.forget_window(label); },
                               [this] { raise_exit_request(std::nullopt); },
                               [this](std::uint64_t host_run) {
                                 commands_->drop_reads(host_run);
                                 listings_->drop(host_run);
                               },
                               // A page going away cannot be relied on to end its subscriptions.
                               [this](const std::string& label) { subscriptions_.forget_window(label); }});
  router_ = std::make_unique<PageRouter>(
      *this, parts_.commands,
      [this](std::string_view label, std::string_view command) {
        return check_command_access(context_.access_control, label, command);
      },
      subscriptions_);
  commands_ = std::make_unique<CommandWorker>("commands");
  listings_ = std::make_unique<SharedRunWorker>("printer-lists");
  if (parts_.single_instance) {
    parts_.single_instance->set_handler([this](const std::vector<std::string>& args) { on_later_start(args); });
  }
}

QtShell::~QtShell() = default;

Result<std::shared_ptr<JsonStore>> QtShell::open_store(std::string_view file_name) {
  if (!parts_.store) return failure("the store is not available: no per-user data folder");
  return parts_.store->open(file_name);
}

void QtShell::emit_to_page(std::string_view event, const Json& payload) {
  std::vector<EventTarget> targets = subscriptions_.targets(event);
  if (targets.empty()) return;
  post_to_main_thread([this, targets = std::move(targets), event = std::string(event), payload] {
    for (const EventTarget& target : targets) {
      windows_->send_event(hp::PageEvent{target.label, event, target.event_id, payload});
    }
  });
}

void QtShell::show_notification(std::string_view title, std::string_view body) {
  if (!parts_.notifications) fatal("the notification plug-in is not registered");
  post_to_main_thread([this, title = std::string(title), body = std::string(body)] {
    notify(context_.product_name, context_.default_window_icon, tray_.get(), title, body);
  });
}

bool QtShell::set_tray_tooltip(std::string_view tray_id, std::string_view text) {
  return run_on_main_thread([&] {
    if (!tray_ || tray_->id() != tray_id) return false;
    tray_->set_tooltip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
  });
}

void QtShell::print_stdout(std::string_view line) { write_line(stdout, line); }
void QtShell::print_stderr(std::string_view line) { write_line(stderr, line); }

void QtShell::write_line(std::FILE* stream, std::string_view line) {
  std::lock_guard lock(output_mutex_);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

Result<std::filesystem::path> QtShell::executable_path() { return current_exe_path(); }

Status QtShell::set_window_title(std::string_view label, std::string_view title) {
  return run_on_main_thread([&] { return windows_->set_title(label, title); });
}

Status QtShell::show_window(std::string_view label) {
  return run_on_main_thread([&] { return windows_->show(label); });
}

Status QtShell::hide_window(std::string_view label) {
  return run_on_main_thread([&] { return windows_->hide(label); });
}

Status QtShell::focus_window(std::string_view label) {
  return run_on_main_thread([&] { return windows_->focus(label); });
}

Status QtShell::destroy_window(std::string_view label) {
  if (!windows_->has(label)) return failure("no window with label \"" + std::string(label) + "\"");
  post_to_main_thread([this, label = std::string(label)] { windows_->destroy(label); });
  return {};
}

Result<bool> QtShell::is_window_minimized(std::string_view label) {
  auto state = windows_->state(label);
  if (!state) return failure(state.error());
  return state->minimized;
}

Result<bool> QtShell::is_window_visible(std::string_view label) {
  auto state = windows_->state(label);
  if (!state) return failure(state.error());
  return state->visible;
}

WindowBuildResult QtShell::build_window(const WindowDefinition& definition) {
  return run_on_main_thread([&] { return windows_->build(definition); });
}

void QtShell::set_window_event_handler(std::string_view label, WindowEventHandler handler) {
  windows_->set_handler(label, std::move(handler));
}

Status QtShell::build_tray(const TrayDefinition& tray) {
  return run_on_main_thread([&]() -> Status {
    if (tray_) return failure("the tray icon is built already");
    tray_ = std::make_unique<TrayIcon>(tray);
    return {};
  });
}

void QtShell::request_exit(int code) {
  post_to_main_thread([this, code] { raise_exit_request(code); });
}

bool QtShell::show_message_dialog(std::string_view message, std::string_view title, std::string_view ok_text,
                                  std::string_view cancel_text) {
  if (!parts_.dialogs) fatal("the message dialog plug-in is not registered");
  if (on_main_thread()) {
    // Waiting here would stop the very loop that shows the dialog.
    print_stderr("[Shell] a message dialog was asked for on the event loop; it is answered \"no\"");
    return false;
  }
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  MessageDialogTexts texts{std::string(message), std::string(title), std::string(ok_text), std::string(cancel_text)};
  post_to_main_thread([texts, answer] {
    open_message_dialog(texts, [answer](bool first_button) { answer->set_value(first_button); });
  });
  return answered.get();
}

void QtShell::run(AppBuilder::RunEventHandler handler) {
  run_handler_ = std::move(handler);
  post_to_main_thread([this] { on_ready(); });
  QApplication::exec();
  clean_up_and_exit(0);
}

void QtShell::start_thread(std::string name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      body();
    }).detach();
  } catch (const std::system_error& error) {
    fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

void QtShell::on_ready() {
  for (const WindowDefinition& definition : context_.windows) {
    if (!definition.create_at_start) continue;
    auto built = windows_->build(definition);
    if (!built) fatal("Failed to setup app: " + built.error().text);
  }
  if (parts_.setup) {
    auto setup = parts_.setup(*this);
    if (!setup) fatal("Failed to setup app: " + setup.error());
  }
  RunEvent ready{RunEvent::Kind::Ready, std::nullopt, false};
  run_handler_(*this, ready);
}

void QtShell::on_page_request(const hp::PageRequest& request, RequestTicket ticket) {
  // The host is closing with the program; nothing it asks now is for the user.
  if (exiting_) return;
  // The answer names the instance that asked: a window built again meanwhile never gets it.
  auto answer = [this, ticket, label = request.label, id = request.id, instance = request.instance](
                    bool ok, const std::string& json_text) {
    hp::Reply reply{label, id, ok, Json::parse(json_text, nullptr, /*allow_exceptions=*/false), instance};
    post_to_main_thread([this, ticket, reply = std::move(reply)] { windows_->answer(ticket, reply); });
  };
  // Every request runs off the event loop: a command may ask CUPS, touch the disk or start a
  // process, and a module's window operation waits for the loop, which stays free for it.
  if (waits_on_print_system(request.cmd)) {
    listings_->ask(ticket.host_run, [this, request](const SharedRunWorker::Answer& answer) { route(request, answer); },
                   std::move(answer));
    return;
  }
  commands_->post(ticket.host_run, outlives_its_page(request.cmd),
                  [this, request, answer = std::move(answer)]() mutable { route(std::move(request), answer); });
}

void QtShell::route(hp::PageRequest request, const SharedRunWorker::Answer& answer) {
  std::optional<std::pair<bool, std::string>> result;
  {
    const InvokePayload payload{std::move(request.args)};
    router_->handle(request.label, request.cmd, payload,
                    InvokeReply([&](bool ok, std::string json_text) { result.emplace(ok, std::move(json_text)); }));
  }
  // The arguments are freed before the answer goes: once the last answer is sent, the heap is
  // handed back, and a large request must not be kept from it.
  if (result) answer(result->first, result->second);
}

void QtShell::on_later_start(const std::vector<std::string>& args) {
  if (exiting_) return;
  // The tray's way back to the window: shows it, or builds it again after a hide to the tray.
  if (asks_for_main_window(args)) show_main_window(*this);
}

void QtShell::raise_exit_request(std::optional<int> code) {
  if (exiting_) return;
  RunEvent request{RunEvent::Kind::ExitRequested, code, false};
  if (run_handler_) run_handler_(*this, request);
  if (request.exit_refused) return;
  clean_up_and_exit(code.value_or(0));
}

void QtShell::clean_up_and_exit(int code) {
  exiting_ = true;
  // A lister waiting on a hung print system would outlive the program by minutes.
  stop_printer_listings();
  if (tray_) tray_->remove();
  make_the_changes_asked_for();
  RunEvent exit{RunEvent::Kind::Exit, std::nullopt, false};
  if (run_handler_) run_handler_(*this, exit);
  windows_->end_host(kHostQuitWaitMs);
  std::fflush(stdout);
  std::fflush(stderr);
  // No static destructor may run under a thread that is still working.
  std::_Exit(code);
}

void QtShell::make_the_changes_asked_for() {
  commands_->drop_reads(std::nullopt);
  // The event loop goes on meanwhile: a command may wait for it (the tray's tooltip, say).
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  auto done = std::make_shared<std::atomic<bool>>(false);
  commands_->post(0, /*outlives_page=*/true, [waiting, done] {
    done->store(true);
    post_to_main_thread([waiting] {
      if (waiting) waiting->quit();
    });
  });
  QTimer::singleShot(kQuitChangesWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  if (!done->load()) {
    print_stderr("[Shell] the changes the pages asked for were not all made within " +
                 std::to_string(kQuitChangesWaitMs) + " ms; the program ends without them");
  }
}

}  // namespace tavelin::qt
