#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace tavelin {

// The weekly schedule. Nothing validates a field: whatever the pages send is kept and answered.
struct SchedulerConfig {
  std::string printer;
  std::string document;  // a file name inside the "resources" folder
  std::string print_time = "10:00";
  std::array<bool, 7> weekdays{true, false, false, false, false, false, false};  // Monday first
  bool is_active = false;

  bool operator==(const SchedulerConfig&) const = default;
};

// The stored form: an object whose keys come out sorted.
Json scheduler_config_to_value(const SchedulerConfig& config);

// The answer form: one compact object in field order.
std::string serialize_scheduler_config(const SchedulerConfig& config);

// The field a stored key names (printer 0 ... is_active 4), or none for a key that is ignored.
std::optional<std::size_t> scheduler_config_field_index(std::string_view key);

// Readers of a stored value; the error text is the JSON reader's wording.
Result<SchedulerConfig> read_scheduler_config_map(
    const std::vector<std::pair<std::string, Json>>& entries);
Result<SchedulerConfig> read_scheduler_config_seq(const Json::array_t& elements);
Result<SchedulerConfig> read_scheduler_config(const Json& value);

// Replaces "scheduler_config" in the store and saves it; the translated error text on failure.
Status save_scheduler_config(Shell& app, const SchedulerConfig& config);

}  // namespace tavelin
