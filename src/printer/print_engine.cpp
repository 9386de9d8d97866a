/*
 * Locates the print engine among the platform's candidates and starts it on one file. A candidate
 * whose status cannot be read is skipped like a missing one.
 */
#include "printer/print_engine.h"

#include <system_error>

#include "os/engine_location.h"
#include "os/path_text.h"

namespace tavelin {

Result<std::filesystem::path> find_print_engine() {
  for (const auto& text : engine_candidates()) {
    const auto candidate = path_from_utf8(text);
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error);
    if (!error && std::filesystem::exists(status)) return candidate;
  }
  return failure(std::string(kEngineNotFoundText));
}

Result<ChildProcess> start_print_process(const std::filesystem::path& engine,
                                         const std::string& printer, const std::string& file) {
  // The check runs before any process starts; its error text is returned unchanged.
  if (auto trusted = check_engine_before_start(engine); !trusted) return failure(trusted.error());
  return spawn_process(engine, {"-print-to", printer, "-print-settings", "{}", file});
}

}  // namespace tavelin
