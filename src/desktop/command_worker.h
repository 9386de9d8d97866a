#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tavelin::qt {

// One thread that runs the pages' commands in the order they came, off the event loop: a
// command may ask CUPS, touch the disk or start a process, and the windows must not freeze.
// Each command comes from one run of the window host. Once that run is gone, a command that
// only reads is not worth running, or holding: no answer could reach it. A change the user
// asked for is made all the same.
class CommandWorker {
 public:
  // `name` names the thread for the system's tools (15 bytes at most).
  explicit CommandWorker(std::string name);
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // `outlives_page`: the work is done even when its host run is gone (a change, not a read).
  void post(std::uint64_t host_run, bool outlives_page, std::function<void()> work);
  // Drops, and frees, the work that has not started and does not outlive its page: of
  // `host_run`, or of every run.
  void drop_reads(std::optional<std::uint64_t> host_run);

 private:
  struct Work {
    std::uint64_t host_run = 0;
    bool outlives_page = false;
    std::function<void()> run;
  };

  void run();
  bool idle();

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// Runs `work` and writes whatever it throws to standard error: a thread's body must not let an
// error end the program.
void run_catching(const std::function<void()>& work, const char* what);

}  // namespace tavelin::qt
