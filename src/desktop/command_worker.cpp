#include "desktop/command_worker.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

#include "os/heap.h"

namespace tavelin::qt {

void run_catching(const std::function<void()>& work, const char* what) {
  try {
    work();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[Shell] %s ended by an error: %s\n", what, error.what());
  } catch (...) {
    std::fprintf(stderr, "[Shell] %s ended by an unknown error\n", what);
  }
}

CommandWorker::CommandWorker(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void CommandWorker::post(std::uint64_t host_run, bool outlives_page, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({host_run, outlives_page, std::move(work)});
  }
  wake_.notify_one();
}

void CommandWorker::drop_reads(std::optional<std::uint64_t> host_run) {
  std::deque<Work> dropped;
  {
    std::lock_guard lock(mutex_);
    std::deque<Work> kept;
    for (Work& work : queue_) {
      const bool drop = !work.outlives_page && (!host_run || work.host_run == *host_run);
      (drop ? dropped : kept).push_back(std::move(work));
    }
    queue_.swap(kept);
  }
  // `dropped` goes here, outside the lock: a request can be large.
}

bool CommandWorker::idle() {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

void CommandWorker::run() {
  pthread_setname_np(pthread_self(), name_.c_str());
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      work = std::move(queue_.front().run);
      queue_.pop_front();
    }
    run_catching(work, "a command");
    work = nullptr;
    // What a command built is freed here, and may be freed only after the event loop handed the
    // heap back for its answer: so this thread hands it back too once it has nothing to do.
    if (idle()) give_back_free_heap();
  }
}

}  // namespace tavelin::qt
