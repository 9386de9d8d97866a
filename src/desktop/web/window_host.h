#pragma once

#include <map>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "desktop/host_protocol.h"
#include "desktop/web/host_channel.h"
#include "desktop/web/web_window.h"

class QWebEngineProfile;

namespace tavelin::web {

// Carries out the program's window operations and relays what happens in the windows. It holds
// no state of the program's: only the windows it was told to build, by label, each with the
// instance number the program gave it.
class WindowHost : public QObject {
 public:
  explicit WindowHost(HostChannel& channel);
  ~WindowHost() override;

  void on_line(const std::string& line);

 private:
  void handle(const host_protocol::ProgramHello& hello);
  void handle(const host_protocol::CreateWindow& create);
  void handle(const host_protocol::WindowCommand& command);
  void handle(const host_protocol::SetTitle& set_title);
  void handle(const host_protocol::Reply& reply);
  void handle(const host_protocol::PageEvent& event);

  struct Hosted {
    std::unique_ptr<WebWindow> window;
    host_protocol::Instance instance = 0;
  };

  void on_page_text(const std::string& label, host_protocol::Instance instance, const QString& text);
  void report(const std::string& label, host_protocol::Instance instance, host_protocol::WindowReport::Kind kind);
  void destroy(const std::string& label);
  WebWindow* find(const std::string& label) const;
  // The window only while it is still that instance: a window built again under its label is not.
  WebWindow* find(const std::string& label, host_protocol::Instance instance) const;
  void send(const host_protocol::HostMessage& message);
  void send_line(const std::string& line);

  HostChannel& channel_;
  host_protocol::ProgramReader reader_;
  QWebEngineProfile* profile_ = nullptr;
  std::map<std::string, Hosted> windows_;
};

}  // namespace tavelin::web
