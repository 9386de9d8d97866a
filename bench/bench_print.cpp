// Prints how long a print takes on a raw queue of a private CUPS scheduler with the real engine:
// the engine alone (submission and following the job to its end), and a manual print from
// print_pdf_async to the watcher's success report (the program's own overhead added).
//
//   bench_print [runs]    (20 runs of each by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fakes/fake_shell.h"
#include "helpers/built_engine.h"
#include "helpers/private_cups.h"
#include "helpers/temp_dir.h"
#include "os/process.h"
#include "printer/print_job.h"

using namespace tavelin;
using Stopwatch = std::chrono::steady_clock;

namespace {

constexpr int kDefaultRuns = 20;

void print_spans(std::vector<double> spans) {
  std::ranges::sort(spans);
  std::printf("  min %7.1f ms   median %7.1f ms   max %7.1f ms\n", spans.front(),
              spans[spans.size() / 2], spans.back());
}

// The engine by itself, as the program starts it; false when a run did not print.
bool time_engine_alone(int runs) {
  std::vector<double> spans;
  for (int run = 0; run < runs; ++run) {
    const auto start = Stopwatch::now();
    auto child = spawn_process(ENGINE_PATH, {"-print-to", "Bench", "-print-settings", "{}",
                                             NOZZLE_PAGE_PATH});
    if (!child) return false;
    auto code = child->wait();
    if (!code || *code != 0) return false;
    const std::chrono::duration<double, std::milli> spent = Stopwatch::now() - start;
    spans.push_back(spent.count());
  }
  std::printf("engine alone to its exit, raw queue, %d runs:\n", runs);
  print_spans(spans);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  if (runs < 1) {
    std::fprintf(stderr, "usage: %s [runs, at least 1]\n", argv[0]);
    return 1;
  }
  testing::PrivateCups cups;
  cups.add_queue("Bench");
  testing::TempDir folder;
  testing::install_built_engine(folder.path());
  testing::FakeShell shell(folder.path() / "data");

  if (!time_engine_alone(runs)) {
    std::fprintf(stderr, "the engine did not print\n");
    return 1;
  }

  std::vector<double> spans;
  for (int run = 0; run < runs; ++run) {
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
  std::printf("manual print to success report, raw queue, %d runs (%zu succeeded):\n", runs,
              completed);
  print_spans(spans);
  return completed == static_cast<std::size_t>(runs) ? 0 : 1;
}
