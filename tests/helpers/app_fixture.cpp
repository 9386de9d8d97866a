/*
 * Sets up the app fixture on the scheduler fixture and turns the fake shell's recorded calls into
 * text, with a cursor so a test can read only the window calls made since it last looked.
 */
#include "helpers/app_fixture.h"

#include "app/run_app.h"
#include "app/setup_app.h"

namespace tavelin::testing {

void AppTest::SetUp() {
  SchedulerTest::SetUp();
  shell_.app_context = small_context();
  shell_.state().manage(std::make_shared<WindowLifecycleState>());
  shell_.run_event_handler = [this](RunEvent& event) { on_run_event(shell_, event); };
}

std::vector<std::string> AppTest::window_calls() const {
  std::vector<std::string> found;
  for (const auto& call : shell_.calls_of("window"))
    found.push_back(call.first + " " + call.second);
  return found;
}

void AppTest::start_visible() {
  ASSERT_TRUE(shell_.build_window(main_window_definition()));
  ASSERT_TRUE(setup_app(shell_));
  ASSERT_TRUE(*shell_.is_window_visible("main"));
  // Moves the cursor past the build and show calls, so the test's first new_window_calls returns
  // only what it caused.
  new_window_calls();
}

std::vector<std::string> AppTest::new_window_calls() {
  auto all = window_calls();
  // The calls past the count already seen are the new ones: with 5 seen and 7 recorded, the last
  // 2.
  std::vector<std::string> fresh(all.begin() + static_cast<long>(window_calls_seen_), all.end());
  window_calls_seen_ = all.size();
  return fresh;
}

std::vector<std::string> AppTest::notification_bodies() const {
  std::vector<std::string> found;
  for (const auto& call : shell_.calls_of("notification")) found.push_back(call.second);
  return found;
}

void AppTest::settle(int other_threads) {
  EXPECT_TRUE(shell_.wait_for_thread_count(other_threads));
  shell_.run_posted();
}

}  // namespace tavelin::testing
