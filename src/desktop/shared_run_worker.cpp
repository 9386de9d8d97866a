/*
 * Runs a shared request on one dedicated thread: ask queues an asker and wakes serve, which runs
 * the front asker's function once and hands that one result to every asker queued before or during
 * the run. The destructor sets stopping_ and joins.
 */
#include "desktop/shared_run_worker.h"

#include <pthread.h>

#include <optional>
#include <utility>

#include "desktop/command_worker.h"

namespace tavelin::qt {

SharedRunWorker::SharedRunWorker(std::string name) : name_(std::move(name)), thread_([this] { serve(); }) {}

SharedRunWorker::~SharedRunWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SharedRunWorker::ask(std::uint64_t host_run, Run run, Answer answer) {
  {
    std::lock_guard lock(mutex_);
    askers_.push_back({host_run, std::move(run), std::move(answer)});
  }
  wake_.notify_one();
}

void SharedRunWorker::drop(std::uint64_t host_run) {
  // Dropped askers are destroyed after the lock is released, when this vector leaves scope.
  std::vector<Asker> dropped;
  {
    std::lock_guard lock(mutex_);
    std::vector<Asker> kept;
    for (Asker& asker : askers_) (asker.host_run == host_run ? dropped : kept).push_back(std::move(asker));
    askers_.swap(kept);
  }
}

void SharedRunWorker::serve() {
  pthread_setname_np(pthread_self(), name_.c_str());
  for (;;) {
    Run run;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !askers_.empty(); });
      // Stopping comes first: askers still queued are never answered.
      if (stopping_) return;
      // Only the front asker's run is used; the others share its result.
      run = askers_.front().run;
    }
    std::optional<std::pair<bool, std::string>> result;
    run_catching([&] { run([&](bool ok, const std::string& json_text) { result.emplace(ok, json_text); }); },
                 "a shared run");
    std::vector<Asker> answered;
    {
      // Everyone who asked until now: before the run began, or while it was on.
      std::lock_guard lock(mutex_);
      answered.swap(askers_);
    }
    // A run that gave no answer still answers each asker, with a failure.
    if (!result) result.emplace(false, "\"the command ended without an answer\"");
    for (const Asker& asker : answered) run_catching([&] { asker.answer(result->first, result->second); }, "an answer");
  }
}

}  // namespace tavelin::qt
