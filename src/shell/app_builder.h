#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "os/result.h"
#include "shell/invoke.h"
#include "shell/shell.h"
#include "shell/state_registry.h"
#include "shell/window_events.h"

namespace tavelin {

// How start-up hands the program to the desktop shell: plug-ins in order, managed state, the
// three hooks, then the application built from the context and its event loop. The Qt shell
// implements it for the real program; tests use a fake that records the order.
class AppBuilder {
 public:
  using SetupHook = std::function<Status(Shell&)>;
  using CommandHandler =
      std::function<bool(Shell&, std::string_view command, const InvokePayload&, InvokeReply&)>;
  using RunEventHandler = std::function<void(Shell&, RunEvent&)>;

  virtual ~AppBuilder() = default;

  virtual void add_dialog_plugin() = 0;
  virtual void add_autostart_plugin(std::vector<std::string> launch_args,
                                    std::string app_name) = 0;
  // Installs the print engine before it returns; a failure ends the program ("Gagal").
  virtual void add_printer_plugin() = 0;
  virtual void add_notification_plugin() = 0;
  virtual void add_store_plugin() = 0;

  // The managed-state registry the application will have.
  virtual StateRegistry& state() = 0;

  virtual void set_setup_hook(SetupHook hook) = 0;
  virtual void set_command_handler(CommandHandler handler) = 0;

  // The application, built from the builder and the context; an error text when it cannot be.
  virtual Result<Shell*> build_app(AppContext context) = 0;

  // Runs the event loop on the calling (main) thread. On Ready the shell builds the windows
  // marked for creation at start, then calls the setup hook (either failing is fatal: "Failed to
  // setup app: <error>"), then `handler`. When an exit request is granted the shell runs its
  // clean-up once and ends the process with the request's code (0 without one). The real shell
  // never returns; a fake returns that code.
  virtual int run_event_loop(RunEventHandler handler) = 0;
};

}  // namespace tavelin
