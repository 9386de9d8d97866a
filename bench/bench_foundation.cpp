// Prints how long a text lookup and a save of a typical store file take.
#include <chrono>
#include <cstdio>

#include "base/texts.h"
#include "fakes/fake_shell.h"
#include "helpers/temp_dir.h"
#include "printer/last_print.h"
#include "scheduler/scheduler_config.h"

using namespace tavelin;
using Stopwatch = std::chrono::steady_clock;

// Times `calls` back-to-back runs of `body` on a steady clock and returns the mean per call in
// microseconds. The loop's own cost is included in that time.
template <class Body>
double microseconds_per_call(int calls, Body body) {
  const auto start = Stopwatch::now();
  for (int i = 0; i < calls; ++i) body();
  const std::chrono::duration<double, std::micro> spent = Stopwatch::now() - start;
  // The total is divided by `calls`; for example, 200000 calls over 40000 µs gives 0.2 µs per
  // call. `calls` must be positive, because zero would divide by zero.
  return spent.count() / calls;
}

int main() {
  testing::TempDir folder;
  testing::FakeShell shell(folder.path());
  auto store = *shell.open_store("app-data.json");
  // The language and scheduled-run entries, together with the last-print and scheduler saves
  // below, give the timed save a typical file rather than an empty store.
  store->set("language", "en");
  store->set("last_scheduled_run_key", "2026-12-13|Office Printer|nozzle.pdf|10:00");
  (void)save_last_print_info(shell, "Office Printer");
  (void)save_scheduler_config(shell, SchedulerConfig{});

  const double plain = microseconds_per_call(200000, [&] { (void)translate(shell, "backend.trayQuit"); });
  const double filled = microseconds_per_call(
      200000, [&] { (void)translate(shell, "backend.notifyPrintFailed", {{"code", "4"}}); });
  // Only 200 saves are timed against 200000 lookups, because each save is flushed to disk.
  const double save = microseconds_per_call(200, [&] { (void)store->save(); });

  std::printf("translate, no placeholder:   %8.3f us/call\n", plain);
  std::printf("translate, one placeholder:  %8.3f us/call\n", filled);
  std::printf("store save (flushed to disk): %8.1f us/call\n", save);
}
