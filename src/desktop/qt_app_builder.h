#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/app_builder.h"
#include "desktop/qt_shell.h"

class QApplication;

namespace tavelin {

// The real program's builder. Made first thing in main(): it starts Qt and makes sure this is
// the user's only running program; a later start hands its arguments to the running one and
// ends here, before it could touch the print engine or the store.
class QtAppBuilder final : public AppBuilder {
 public:
  QtAppBuilder(int& argc, char** argv);
  ~QtAppBuilder() override;

  void add_dialog_plugin() override;
  void add_autostart_plugin(std::vector<std::string> launch_args, std::string app_name) override;
  void add_printer_plugin() override;
  void add_notification_plugin() override;
  void add_store_plugin() override;
  StateRegistry& state() override { return registry_; }
  void set_setup_hook(SetupHook hook) override { parts_.setup = std::move(hook); }
  void set_command_handler(CommandHandler handler) override { parts_.commands = std::move(handler); }
  Result<Shell*> build_app(AppContext context) override;
  int run_event_loop(RunEventHandler handler) override;

 private:
  StateRegistry registry_;
  std::unique_ptr<QApplication> application_;
  qt::ShellParts parts_;
  std::unique_ptr<qt::QtShell> shell_;
};

}  // namespace tavelin
