// Keeps a private CUPS scheduler (the tests' own, with their test backend) running for the
// desktop benchmark, with one working queue: prints "socket <path>", "queue <name>" and
// "output <folder>" on standard output, then waits for SIGTERM or SIGINT and stops the scheduler.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "helpers/private_cups.h"

namespace {

constexpr char kQueue[] = "Bench";

}  // namespace

int main() {
  // Taken by sigwait below, so that the scheduler is stopped by its destructor. The scheduler
  // itself starts with no signal blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    tavelin::testing::PrivateCups cups;
    cups.add_queue(kQueue);
    std::printf("socket %s\nqueue %s\noutput %s\n", cups.socket().c_str(), kQueue,
                cups.output_folder(kQueue).c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop_signals, &signal);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
