/*
 * Converts the weekly schedule record between its C++ form and JSON, and saves it to the store.
 * Both readers go through one field table: an object goes to the map reader and an array to the
 * sequence reader. Each hands every value to read_field by its index, so the order in kFieldNames
 * is also the order of an array record.
 */
#include "scheduler/scheduler_config.h"

#include "base/store_keys.h"
#include "base/texts.h"

namespace tavelin {
namespace {

// Index order is the record's field order. It sets the positions in an array record and the cases
// read_field switches on.
constexpr std::array<std::string_view, 5> kFieldNames{"printer", "document", "print_time",
                                                      "weekdays", "is_active"};
constexpr std::string_view kRecordName = "struct SchedulerConfig";

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return failure(invalid_type_text(value, "a string"));
  return value.get<std::string>();
}

Result<std::array<bool, 7>> read_weekdays(const Json& value) {
  if (!value.is_array()) return failure(invalid_type_text(value, "an array of length 7"));
  // The length is checked after the type, so a non-array gets the type wording, while an array of
  // 6 gets "invalid length 6, expected an array of length 7".
  if (value.size() != 7) {
    return failure("invalid length " + std::to_string(value.size()) +
                   ", expected an array of length 7");
  }
  std::array<bool, 7> days{};
  for (std::size_t i = 0; i < days.size(); ++i) {
    // Each element must be a JSON boolean, so 0 or 1 is rejected, and the first bad element ends
    // the read.
    if (!value[i].is_boolean()) return failure(invalid_type_text(value[i], "a boolean"));
    days[i] = value[i].get<bool>();
  }
  return days;
}

Result<bool> read_flag(const Json& value) {
  if (!value.is_boolean()) return failure(invalid_type_text(value, "a boolean"));
  return value.get<bool>();
}

Status read_field(SchedulerConfig& config, std::size_t field, const Json& value) {
  // The field is written only when the reader succeeded, so a failed read leaves the field as it
  // was and passes on the reader's error text.
  auto assign = [](auto& target, auto result) -> Status {
    if (!result) return failure(result.error());
    target = std::move(*result);
    return {};
  };
  switch (field) {
    case 0:
      return assign(config.printer, read_text(value));
    case 1:
      return assign(config.document, read_text(value));
    case 2:
      return assign(config.print_time, read_text(value));
    case 3:
      return assign(config.weekdays, read_weekdays(value));
    default:
      return assign(config.is_active, read_flag(value));
  }
}

}  // namespace

Json scheduler_config_to_value(const SchedulerConfig& config) {
  return Json{{"printer", config.printer},
              {"document", config.document},
              {"print_time", config.print_time},
              {"weekdays", config.weekdays},
              {"is_active", config.is_active}};
}

std::string serialize_scheduler_config(const SchedulerConfig& config) {
  const nlohmann::ordered_json answer{{"printer", config.printer},
                                      {"document", config.document},
                                      {"print_time", config.print_time},
                                      {"weekdays", config.weekdays},
                                      {"is_active", config.is_active}};
  // The output is compact (indent -1). Invalid UTF-8 in a string is replaced with U+FFFD instead
  // of throwing, so an odd stored byte does not stop the answer.
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::size_t> scheduler_config_field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == key) return i;
  }
  return std::nullopt;
}

Result<SchedulerConfig> read_scheduler_config_map(
    const std::vector<std::pair<std::string, Json>>& entries) {
  SchedulerConfig config;
  // There is one flag per field index. A second entry for a field fails, and after the loop the
  // first flag still false, in table order, names the missing field.
  std::array<bool, 5> seen{};
  for (const auto& [key, value] : entries) {
    const auto field = scheduler_config_field_index(key);
    // Keys outside the table are skipped, not rejected.
    if (!field) continue;
    if (seen[*field]) return failure("duplicate field `" + key + "`");
    if (auto read = read_field(config, *field, value); !read) return failure(read.error());
    seen[*field] = true;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) return failure("missing field `" + std::string(kFieldNames[i]) + "`");
  }
  return config;
}

Result<SchedulerConfig> read_scheduler_config_seq(const Json::array_t& elements) {
  // A sequence must hold exactly the 5 fields in table order. An array of 4 gives "invalid length
  // 4, expected struct SchedulerConfig with 5 elements".
  if (elements.size() != kFieldNames.size()) {
    return failure("invalid length " + std::to_string(elements.size()) + ", expected " +
                   std::string(kRecordName) + " with 5 elements");
  }
  SchedulerConfig config;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (auto read = read_field(config, i, elements[i]); !read) return failure(read.error());
  }
  return config;
}

Result<SchedulerConfig> read_scheduler_config(const Json& value) {
  if (value.is_object()) {
    const auto& object = value.get_ref<const Json::object_t&>();
    // The object's members are copied into pairs, so the one map reader, with its duplicate and
    // missing checks, serves this entry point too.
    return read_scheduler_config_map({object.begin(), object.end()});
  }
  if (value.is_array()) return read_scheduler_config_seq(value.get_ref<const Json::array_t&>());
  return failure(invalid_type_text(value, kRecordName));
}

Status save_scheduler_config(Shell& app, const SchedulerConfig& config) {
  auto store = app.open_store(kStoreFile);
  if (!store) return failure(translate(app, "backend.errorOpenStore", {{"err", store.error()}}));
  (*store)->set(kSchedulerConfigKey, scheduler_config_to_value(config));
  if (auto saved = (*store)->save(); !saved) {
    return failure(translate(app, "backend.errorSaveStore", {{"err", saved.error()}}));
  }
  return {};
}

}  // namespace tavelin
