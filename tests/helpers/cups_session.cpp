// Runs one command beside a private CUPS scheduler of its own, for tests in another process (the
// Windows tests under Wine, whose spooler reads CUPS through CUPS_SERVER):
//   cups_session QUEUE... -- PROGRAM ARG...
// The command gets CUPS_SERVER naming the scheduler's socket and TAVELIN_TEST_PRINTERS naming
// the queues, one a line. The scheduler is stopped when the command ends; the command's exit code
// is this program's.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "helpers/private_cups.h"
#include "os/process.h"

namespace {

int run(int argc, char** argv) {
  std::vector<std::string> queues;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) queues.emplace_back(argv[i]);
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: cups_session QUEUE... -- PROGRAM ARG...\n");
    return 125;
  }
  tavelin::testing::PrivateCups cups;
  std::string listed;
  for (const auto& queue : queues) {
    cups.add_queue(queue);
    listed += (listed.empty() ? "" : "\n") + queue;
  }
  ::setenv("TAVELIN_TEST_PRINTERS", listed.c_str(), 1);
  auto child = tavelin::spawn_process(argv[i + 1], std::vector<std::string>(argv + i + 2, argv + argc));
  if (!child) {
    std::fprintf(stderr, "cups_session: cannot start %s: %s\n", argv[i + 1], child.error().c_str());
    return 125;
  }
  auto code = child->wait();
  return code ? *code : 125;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cups_session: %s\n", error.what());
    return 125;
  }
}
