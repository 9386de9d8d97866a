#include "desktop/qt_app_builder.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "os/paths.h"
#include "shell/printer_plugin.h"

namespace tavelin {

QtAppBuilder::QtAppBuilder(int& argc, char** argv) {
  // Kept before Qt takes its own options out of argv.
  parts_.args.assign(argv, argv + argc);
  parts_.registry = &registry_;
  application_ = std::make_unique<QApplication>(argc, argv);
  // Windows come and go with the window host; only an exit request ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  auto guard = qt::SingleInstance::claim(parts_.args);
  if (!guard) std::fprintf(stderr, "[Shell] %s\n", guard.error().c_str());
  if (!guard || !*guard) {
    // Another program runs: nothing of this run needs ending, and Qt's teardown could only get
    // in the way.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(guard ? 0 : 1);
  }
  parts_.single_instance = std::move(*guard);
}

QtAppBuilder::~QtAppBuilder() = default;

void QtAppBuilder::add_dialog_plugin() { parts_.dialogs = true; }

void QtAppBuilder::add_autostart_plugin(std::vector<std::string> launch_args, std::string app_name) {
  auto exe = current_exe_path();
  parts_.autostart =
      make_autostart_plugin({std::move(app_name), std::move(launch_args), exe ? *exe : std::filesystem::path()});
}

void QtAppBuilder::add_printer_plugin() {
  auto exe = current_exe_path();
  install_printer_plugin(exe ? *exe : std::filesystem::path());
}

void QtAppBuilder::add_notification_plugin() { parts_.notifications = true; }

void QtAppBuilder::add_store_plugin() {
  if (auto folder = user_data_folder()) parts_.store = std::make_unique<JsonStorePlugin>(*folder);
}

Result<Shell*> QtAppBuilder::build_app(AppContext context) {
  if (shell_) return failure("the application is built already");
  if (!parts_.autostart) return failure("the start-with-login plug-in is not registered");
  shell_ = std::make_unique<qt::QtShell>(std::move(parts_), std::move(context));
  return shell_.get();
}

int QtAppBuilder::run_event_loop(RunEventHandler handler) {
  if (!shell_) return 1;
  shell_->run(std::move(handler));
}

}  // namespace tavelin
