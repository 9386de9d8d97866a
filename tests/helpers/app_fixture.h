#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/window_lifecycle.h"
#include "config/app_context.h"
#include "helpers/scheduler_fixture.h"

namespace tavelin::testing {

// The main window as the configuration defines it: built hidden at start.
inline WindowDefinition main_window_definition() {
  WindowDefinition main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Tavelin";
  main.visible = false;
  main.create_at_start = true;
  return main;
}

// A small context: window "main" and a 2 x 2 icon.
inline AppContext small_context() {
  AppContext context;
  context.product_name = "Tavelin";
  context.windows = {main_window_definition()};
  context.default_window_icon = {2, 2, std::vector<std::uint8_t>(16, 0x7f)};
  return context;
}

// A scheduler fixture whose shell holds the small context and a registered lifecycle state, and
// which can turn the shell's event loop with the program's own run-event handler.
class AppTest : public SchedulerTest {
 protected:
  void SetUp() override;

  WindowLifecycleState& lifecycle() { return *shell_.state().get<WindowLifecycleState>(); }
  // State V: the shell built "main" hidden, as at start, and setup showed it.
  void start_visible();
  // The window operations, each as "<operation> <label>": all of them, or those since the last
  // call of new_window_calls.
  std::vector<std::string> window_calls() const;
  std::vector<std::string> new_window_calls();
  std::vector<std::string> notification_bodies() const;
  // Waits for the program's threads (the scheduler's excepted) and turns the event loop.
  void settle(int other_threads = 0);

 private:
  std::size_t window_calls_seen_ = 0;
};

}  // namespace tavelin::testing
