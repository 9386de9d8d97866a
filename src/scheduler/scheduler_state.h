#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "scheduler/scheduler_config.h"
#include "shell/shell.h"

namespace tavelin {

// The schedule shared by the commands, the tray and every scheduler thread. Each lock guards one
// value and is held only to copy or replace it: never both at once, never across a store access,
// a process start, a sleep or a tooltip refresh.
class SchedulerState {
 public:
  SchedulerState(SchedulerConfig config, std::optional<std::string> last_run_key);

  SchedulerConfig config() const;
  // Changes the record in place under its lock.
  template <class Edit>
  void edit_config(Edit edit) {
    std::lock_guard lock(config_mutex_);
    edit(config_);
  }

  std::optional<std::string> last_run_key() const;
  // Records `key` as the last run unless it already is; false when it already was.
  bool record_run_key(const std::string& key);

  // Makes every running thread end at its next wake-up.
  void request_stop();
  // Clears the stop flag and takes the next generation, which the new thread carries.
  std::uint64_t begin_thread();
  // Whether a thread started with `generation` may go on.
  bool is_current(std::uint64_t generation) const;
  bool stopped() const { return stopped_.load(); }
  std::uint64_t generation() const { return generation_.load(); }

 private:
  mutable std::mutex config_mutex_;
  SchedulerConfig config_;
  mutable std::mutex run_key_mutex_;
  std::optional<std::string> last_run_key_;
  std::atomic<bool> stopped_{false};
  std::atomic<std::uint64_t> generation_{0};
};

// True while the schedule counts as switched on: not stopped and marked active. Whether a thread
// runs, or the record names a printer, is not looked at.
bool is_running(const SchedulerState& state);

// A record the loop can act on: active, with a printer and a document.
bool is_runnable(const SchedulerConfig& config);

// Creates the shared state from the store (the default record and no last run on any trouble),
// registers it, and starts the scheduler thread when the stored record is runnable.
void restore_scheduler(Shell& app);

// Starts a scheduler thread with a fresh generation.
void start_scheduler_thread(Shell& app, const std::shared_ptr<SchedulerState>& state);

}  // namespace tavelin
