#include "printer/last_print.h"

#include <chrono>

#include "base/store_keys.h"
#include "base/texts.h"
#include "os/utf8.h"

namespace tavelin {
namespace {

// A stored time that is a number but not a whole non-negative 64-bit value still marks a
// recorded print; it reads as 0.
std::uint64_t read_time(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return 0;
}

}  // namespace

Status save_last_print_info(Shell& app, const std::string& printer) {
  auto store = app.open_store(kStoreFile);
  if (!store) return failure(translate(app, "backend.errorOpenStore", {{"err", store.error()}}));

  const auto since_epoch = app.clock().now().time_since_epoch();
  if (since_epoch < std::chrono::nanoseconds::zero()) {
    return failure(translate(app, "backend.errorGetSystemTime",
                             {{"err", "second time provided was later than self"}}));
  }
  const auto millis = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());

  // Both keys under one lock: two watchers finishing together must not mix their records.
  (*store)->set_all({{kLastPrintTimeKey, Json(millis)}, {kLastPrintPrinterKey, Json(to_valid_utf8(printer))}});
  if (auto saved = (*store)->save(); !saved) {
    return failure(translate(app, "backend.errorSaveStore", {{"err", saved.error()}}));
  }
  return {};
}

Result<LastPrintInfo> get_last_print_info(Shell& app) {
  auto store = app.open_store(kStoreFile);
  if (!store) return failure(translate(app, "backend.errorOpenStore", {{"err", store.error()}}));

  // Both keys from one moment, so a watcher saving meanwhile cannot mix two records.
  const auto values = (*store)->get_all({kLastPrintTimeKey, kLastPrintPrinterKey});
  const auto& time = values[0];
  const auto& printer = values[1];
  if (!time || !time->is_number()) return LastPrintInfo{};
  if (!printer || !printer->is_string()) return LastPrintInfo{};
  return LastPrint{read_time(*time), printer->get<std::string>()};
}

Json last_print_info_to_json(const LastPrintInfo& info) {
  if (!info) return nullptr;
  return Json::array({info->time_ms, info->printer});
}

}  // namespace tavelin
