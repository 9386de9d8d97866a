/*
 * Starts the program. Plug-ins, the shared WindowLifecycleState, the setup hook and the command
 * dispatcher are put on the builder first. Next, the application context is made on a thread with
 * an 8 MiB stack, the app is built from it and the event loop runs. The lifecycle state is
 * registered as managed state so that on_run_event and the window handlers find it by type.
 * on_run_event uses its hidden_to_tray flag to refuse the one exit request that follows a hide to
 * the tray.
 */
#include "app/run_app.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/setup_app.h"
#include "app/window_lifecycle.h"
#include "commands/dispatch.h"
#include "os/fatal.h"
#include "os/sized_thread.h"

namespace tavelin {
namespace {

// Returned instead of the loop's code when making the context threw, so this failure has an exit
// code of its own.
constexpr int kContextFailedExitCode = 101;

// The context is made on a thread with a large stack of its own; a failure there is reported
// as no context.
std::optional<AppContext> make_context_on_own_thread(const std::function<AppContext()>& make) {
  std::optional<AppContext> context;
  auto body = [&] {
    try {
      context = make();
    } catch (...) {
      // An exception of any type becomes an empty optional inside the thread. The caller turns
      // that into exit code 101.
      context.reset();
    }
  };
  // If the thread cannot start at all, that is fatal, unlike a throw inside `make`, which only
  // yields no context.
  if (auto started = run_on_sized_thread("app-context", kContextThreadStackBytes, body);
      !started) {
    fatal("unable to create thread with 8MiB stack: " + started.error());
  }
  return context;
}

void add_plugins(AppBuilder& builder) {
  builder.add_dialog_plugin();
  // Autostart launches with the minimized flag. setup_app answers that flag with a notification
  // instead of showing the window.
  builder.add_autostart_plugin({std::string(kMinimizedFlag)}, "Tavelin");
  builder.add_printer_plugin();
  builder.add_notification_plugin();
  builder.add_store_plugin();
}

}  // namespace

int run_app(AppBuilder& builder, std::function<AppContext()> make_context) {
  auto lifecycle = std::make_shared<WindowLifecycleState>();
  add_plugins(builder);
  builder.state().manage(lifecycle);
  builder.set_setup_hook(setup_app);
  builder.set_command_handler(dispatch_invoke);

  auto context = make_context_on_own_thread(make_context);
  if (!context) {
    std::fputs("error: the generated application context failed while it was being created\n",
               stderr);
    std::fflush(stderr);
    return kContextFailedExitCode;
  }
  if (auto built = builder.build_app(std::move(*context)); !built) {
    fatal("building the application failed: " + built.error());
  }
  return builder.run_event_loop(on_run_event);
}

void on_run_event(Shell& app, RunEvent& event) {
  // Only exit requests are touched. When a hide has set hidden_to_tray, the request it causes is
  // refused, so the program stays in the tray. Clearing the flag lets the next request, such as
  // the tray's quit, through.
  if (event.kind != RunEvent::Kind::ExitRequested) return;
  auto lifecycle = app.state().get<WindowLifecycleState>();
  if (!lifecycle->hidden_to_tray.load()) return;
  event.exit_refused = true;
  lifecycle->hidden_to_tray.store(false);
}

}  // namespace tavelin
