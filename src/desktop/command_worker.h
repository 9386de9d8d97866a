#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavelin::qt {

// One thread that runs the pages' commands in the order they came, off the event loop: a
// command may ask CUPS, touch the disk or start a process, and the windows must not freeze.
// Each command comes from one run of the window host; once that run is gone, nothing it asked
// for that has not started is worth running, or holding: no answer could reach it.
class CommandWorker {
 public:
  // `name` names the thread for the system's tools (15 bytes at most).
  explicit CommandWorker(std::string name);
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void post(std::uint64_t host_run, std::function<void()> work);
  // Drops, and frees, the work of `host_run` that has not started.
  void drop(std::uint64_t host_run);

 private:
  struct Work {
    std::uint64_t host_run = 0;
    std::function<void()> run;
  };

  void run();

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavelin::qt
