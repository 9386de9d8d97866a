#include "printer/print_engine.h"

#include <system_error>

#include "os/engine_location.h"

namespace tavelin {

Result<std::filesystem::path> find_print_engine() {
  for (const auto& candidate : engine_candidates()) {
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error);
    if (!error && std::filesystem::exists(status)) return std::filesystem::path(candidate);
  }
  return failure(std::string(kEngineNotFoundText));
}

Result<ChildProcess> start_print_process(const std::filesystem::path& engine,
                                         const std::string& printer, const std::string& file) {
  return spawn_process(engine, {"-print-to", printer, "-print-settings", "{}", file});
}

}  // namespace tavelin
