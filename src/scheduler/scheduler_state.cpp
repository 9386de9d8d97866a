/*
 * Holds the schedule shared by commands and scheduler threads, and rebuilds it from the store at
 * start-up. Each scheduler thread carries the generation that begin_thread gave it. The thread
 * ends once is_current turns false, which request_stop or a later begin_thread brings about.
 */
#include "scheduler/scheduler_state.h"

#include "base/store_keys.h"
#include "scheduler/scheduler_loop.h"

namespace tavelin {
namespace {

SchedulerConfig stored_config(Shell& app) {
  auto store = app.open_store(kStoreFile);
  // Any trouble yields the default record: no store, a repeated schedule field, no stored value,
  // or a value the reader rejects.
  if (!store) return {};
  // The parser kept one of two same-named fields; the record is read as it stands in the file.
  for (const auto& name : (*store)->repeated_members(kSchedulerConfigKey)) {
    // Only repeats of the five field names count; a repeated unknown key is ignored, as in the map
    // reader.
    if (scheduler_config_field_index(name)) return {};
  }
  const auto value = (*store)->get(kSchedulerConfigKey);
  if (!value) return {};
  auto config = read_scheduler_config(*value);
  return config ? *config : SchedulerConfig{};
}

std::optional<std::string> stored_run_key(Shell& app) {
  auto store = app.open_store(kStoreFile);
  if (!store) return std::nullopt;
  const auto value = (*store)->get(kLastRunKeyStoreKey);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

SchedulerState::SchedulerState(SchedulerConfig config, std::optional<std::string> last_run_key)
    : config_(std::move(config)), last_run_key_(std::move(last_run_key)) {}

SchedulerConfig SchedulerState::config() const {
  std::lock_guard lock(config_mutex_);
  return config_;
}

std::optional<std::string> SchedulerState::last_run_key() const {
  std::lock_guard lock(run_key_mutex_);
  return last_run_key_;
}

bool SchedulerState::record_run_key(const std::string& key) {
  std::lock_guard lock(run_key_mutex_);
  // Only the latest key is kept, so a run is held back only while no other key has been recorded
  // since.
  if (last_run_key_ == key) return false;
  last_run_key_ = key;
  return true;
}

void SchedulerState::request_stop() {
  stopped_.exchange(true);
  generation_.fetch_add(1);
}

std::uint64_t SchedulerState::begin_thread() {
  stopped_.exchange(false);
  // Example: from generation 1 the new thread gets 2, and the thread holding 1 stops at its next
  // check even though the flag was cleared.
  return generation_.fetch_add(1) + 1;
}

bool SchedulerState::is_current(std::uint64_t generation) const {
  return !stopped_.load() && generation_.load() == generation;
}

bool is_running(const SchedulerState& state) {
  if (state.stopped()) return false;
  return state.config().is_active;
}

bool is_runnable(const SchedulerConfig& config) {
  return config.is_active && !config.printer.empty() && !config.document.empty();
}

void restore_scheduler(Shell& app) {
  const SchedulerConfig config = stored_config(app);
  auto state = std::make_shared<SchedulerState>(config, stored_run_key(app));
  // The state is registered before the runnable check, so it is in the registry even when no
  // thread starts.
  app.state().manage(state);
  if (!is_runnable(config)) return;
  start_scheduler_thread(app, state);
  app.print_stdout("[Scheduler] 已从持久化配置恢复调度器");
}

void start_scheduler_thread(Shell& app, const std::shared_ptr<SchedulerState>& state) {
  const std::uint64_t generation = state->begin_thread();
  // The lambda holds its own copy of the shared pointer, which keeps the state alive for the
  // thread.
  app.spawn_thread("scheduler", [&app, state, generation] {
    scheduler_loop(app, state, generation);
  });
}

}  // namespace tavelin
