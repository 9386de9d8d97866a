/*
 * Carries out the program's messages inside the host. on_line parses each line and dispatches it
 * to the handle overload for its type. ProgramHello has to come first, because it builds the
 * profile every later window uses. Windows are kept by label along with the instance number the
 * program gave them. Page texts go up as requests, replies and events come down, and window events
 * go up as reports; a failed write ends the host.
 */
#include "desktop/web/window_host.h"

#include <cstdio>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

#include "desktop/page_text.h"
#include "desktop/web/asset_scheme.h"
#include "desktop/web/own_origin.h"

namespace tavelin::web {

namespace hp = host_protocol;
using Kind = hp::WindowReport::Kind;

namespace {

void log_line(const std::string& text) { std::fprintf(stderr, "[Host] %s\n", text.c_str()); }

QIcon icon_from(const hp::Icon& icon) {
  // Empty pixels give a null icon, so the application gets no icon.
  if (icon.pixels.empty()) return {};
  // Pixels are read as packed RGBA at 4 bytes each, so a 16 by 16 icon needs 1024 bytes. The image
  // only wraps that buffer.
  QImage image(icon.pixels.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
               static_cast<int>(icon.width * 4), QImage::Format_RGBA8888);
  // copy detaches the image from the message's buffer before the pixmap is made.
  return QIcon(QPixmap::fromImage(image.copy()));
}

// The one answer to a page's request, as the page's bridge reads it.
void answer(WebWindow& window, const hp::Json& id, bool ok, const hp::Json& value) {
  hp::Json answer = {{"id", id}, {"ok", ok}};
  // The value goes under "value" on success and under "error" otherwise, as in
  // {"id":7,"ok":false,"error":"..."}.
  answer[ok ? "value" : "error"] = value;
  // Compact output without ASCII escaping. Invalid UTF-8 is replaced instead of making dump throw.
  window.deliver(QString::fromStdString(answer.dump(-1, ' ', false, hp::Json::error_handler_t::replace)));
}

}  // namespace

WindowHost::WindowHost(HostChannel& channel) : channel_(channel) {}

WindowHost::~WindowHost() {
  // Pages go before their profile, or the engine keeps the profile's storage half-closed.
  windows_.clear();
  delete profile_;
}

void WindowHost::on_line(const std::string& line) {
  auto message = reader_.read(line);
  if (!message) {
    log_line("ignored a message from the program: " + message.error().text);
    // An unknown message type is only logged and skipped; any other reading error ends the host
    // with code 2.
    if (message.error().kind != hp::ReadError::Kind::UnknownType) QApplication::exit(2);
    return;
  }
  std::visit([this](const auto& m) { handle(m); }, *message);
}

void WindowHost::handle(const hp::ProgramHello& hello) {
  profile_ = new QWebEngineProfile(QStringLiteral("tavelin"));
  // Persistent storage goes to the folder the program names. The HTTP cache stays in memory, so
  // none of it is written to disk.
  profile_->setPersistentStoragePath(QString::fromStdString(hello.storage_folder));
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  // Handler and interceptor are children of the profile, so they are deleted with it.
  profile_->installUrlSchemeHandler(kScheme, new AssetScheme(profile_));
  profile_->setUrlRequestInterceptor(new OffOriginBlocker(profile_));
  profile_->scripts()->insert(transport_script());
  QApplication::setWindowIcon(icon_from(hello.icon));
  // HostHello goes out only after the profile is ready for windows.
  send(hp::HostHello{});
}

void WindowHost::handle(const hp::CreateWindow& create) {
  // Copied, because the callbacks below keep label and instance after the message is gone.
  const std::string label = create.window.label;
  const hp::Instance instance = create.instance;
  if (windows_.count(label) != 0) {
    log_line("a window \"" + label + "\" exists already");
    return;
  }
  auto window = std::make_unique<WebWindow>(
      create.window, profile_,
      [this, label, instance](const QString& text) { on_page_text(label, instance, text); },
      [this, label, instance](Kind kind) { report(label, instance, kind); });
  // find gives null for an empty or unknown parent label, and the window then has no transient
  // parent.
  window->place(create.window, find(create.window.parent));
  // The pointer is taken before the move, since window is empty after it.
  WebWindow* shown = window.get();
  windows_.emplace(label, Hosted{std::move(window), instance});
  if (create.window.visible) shown->show_and_raise();
}

void WindowHost::handle(const hp::WindowCommand& command) {
  WebWindow* window = find(command.label);
  // Commands for an unknown label are dropped without a word.
  if (!window) return;
  switch (command.op) {
    case hp::WindowCommand::Op::Show:
      window->show_and_raise();
      break;
    case hp::WindowCommand::Op::Hide:
      window->hide();
      break;
    case hp::WindowCommand::Op::Focus:
      window->raise();
      window->activateWindow();
      break;
    case hp::WindowCommand::Op::Destroy:
      destroy(command.label);
      break;
  }
}

void WindowHost::handle(const hp::SetTitle& set_title) {
  if (WebWindow* window = find(set_title.label)) window->setWindowTitle(QString::fromStdString(set_title.title));
}

void WindowHost::handle(const hp::Reply& reply) {
  // Matched by label and instance, so a reply for a window since rebuilt under its label finds
  // nothing. The page is answered only when the window's bookkeeping gives a page id for reply.id.
  WebWindow* window = find(reply.label, reply.instance);
  if (!window) return;
  if (auto page_id = window->requests().answered(reply.id)) answer(*window, *page_id, reply.ok, reply.value);
}

void WindowHost::handle(const hp::PageEvent& event) {
  WebWindow* window = find(event.label);
  if (!window) return;
  // Goes to whichever instance holds the label now.
  hp::Json message = {{"event", event.event}, {"eventId", event.event_id}, {"payload", event.payload}};
  window->deliver(QString::fromStdString(message.dump(-1, ' ', false, hp::Json::error_handler_t::replace)));
}

void WindowHost::on_page_text(const std::string& label, hp::Instance instance, const QString& text) {
  WebWindow* window = find(label, instance);
  // Only a page of the own origin speaks for a window; another could have taken the frame.
  if (!window || !is_own_origin(window->page()->url())) return;
  // Each request gets the window's next number; its page id is recorded only once the line is
  // built.
  auto line = hp::request_line(label, instance, window->requests().next_number(), text.toStdString());
  if (line) {
    window->requests().sent(std::move(line->page_id));
    send_line(line->line);
    return;
  }
  // With a null id there is nothing to answer under, so the text is only logged.
  if (line.error().id.is_null()) {
    log_line("dropped an unreadable request from \"" + label + "\"");
    return;
  }
  log_line("refused a request from \"" + label + "\": " + line.error().error);
  // Otherwise the page gets a failed answer that carries the error text.
  answer(*window, line.error().id, false, line.error().error);
}

void WindowHost::report(const std::string& label, hp::Instance instance, Kind kind) {
  WebWindow* window = find(label, instance);
  if (!window) return;
  // Each report carries the window's state at that moment.
  send(hp::WindowReport{label, kind, window->state(), instance});
}

void WindowHost::destroy(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  std::unique_ptr<WebWindow> window = std::move(found->second.window);
  const hp::Instance instance = found->second.instance;
  // Erased before hide, so the report hideEvent triggers finds no window and nothing follows
  // Destroyed.
  windows_.erase(found);
  window->hide();
  // Deleted on the loop: the window may be inside one of its own event handlers right now.
  window.release()->deleteLater();
  send(hp::WindowReport{label, Kind::Destroyed, {}, instance});
  // Quit is posted to the loop, so it runs after the Destroyed report has been written.
  if (windows_.empty()) QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

WebWindow* WindowHost::find(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.window.get();
}

WebWindow* WindowHost::find(const std::string& label, hp::Instance instance) const {
  auto found = windows_.find(label);
  return found == windows_.end() || found->second.instance != instance ? nullptr : found->second.window.get();
}

void WindowHost::send(const hp::HostMessage& message) { send_line(hp::write_message(message)); }

void WindowHost::send_line(const std::string& line) {
  // A failed write means the program is gone, so the host exits with 0.
  if (!channel_.send(line)) QApplication::exit(0);
}

}  // namespace tavelin::web
