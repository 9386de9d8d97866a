// Prints how long a manual print takes from print_pdf_async to the watcher's success report, on
// a raw queue of a private CUPS scheduler with the real engine: the program's own overhead plus
// the engine's submission and its following of the job.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fakes/fake_shell.h"
#include "helpers/built_engine.h"
#include "helpers/private_cups.h"
#include "helpers/temp_dir.h"
#include "printer/print_job.h"

using namespace tavelin;
using Stopwatch = std::chrono::steady_clock;

int main() {
  testing::PrivateCups cups;
  cups.add_queue("Bench");
  testing::TempDir folder;
  testing::install_built_engine(folder.path());
  testing::FakeShell shell(folder.path() / "data");

  constexpr int kRuns = 20;
  std::vector<double> spans;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Stopwatch::now();
    if (auto started = print_pdf_async(shell, NOZZLE_PAGE_PATH, "Bench"); !started) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      return 1;
    }
    shell.wait_for_threads();
    const std::chrono::duration<double, std::milli> spent = Stopwatch::now() - start;
    spans.push_back(spent.count());
  }
  const auto completed = shell.calls_of("event").size();
  std::ranges::sort(spans);
  std::printf("manual print to success report, raw queue, %d runs (%zu succeeded):\n", kRuns,
              completed);
  std::printf("  min %7.1f ms   median %7.1f ms   max %7.1f ms\n", spans.front(),
              spans[spans.size() / 2], spans.back());
  return completed == kRuns ? 0 : 1;
}
