#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavelin::qt {

// One thread for a request whose answer is the same whoever asks (the printer list), and that
// may take long (up to the listing's time limit on a hung print system). Whoever asks while a
// run is on gets that run's answer: twenty clicks on "refresh" cost one wait, not twenty in a
// row, and cannot fill a page's backlog for hours.
class SharedRunWorker {
 public:
  // The one answer to one asker: success or not, and the value as JSON text.
  using Answer = std::function<void(bool ok, const std::string& json_text)>;
  // One run: gives its answer through the function it is handed.
  using Run = std::function<void(const Answer& answer)>;

  // `name` names the thread for the system's tools (15 bytes at most).
  explicit SharedRunWorker(std::string name);
  ~SharedRunWorker();
  SharedRunWorker(const SharedRunWorker&) = delete;
  SharedRunWorker& operator=(const SharedRunWorker&) = delete;

  // Joins the run that is on, or starts one with `run`.
  void ask(std::uint64_t host_run, Run run, Answer answer);
  // Forgets, and frees, the askers of `host_run`: no answer could reach them. A run that is on
  // goes on for the others.
  void drop(std::uint64_t host_run);

 private:
  struct Asker {
    std::uint64_t host_run = 0;
    Run run;
    Answer answer;
  };

  void serve();

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Asker> askers_;  // of the run that is on, or of the next
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavelin::qt
