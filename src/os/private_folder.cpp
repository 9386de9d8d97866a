/*
 * Picks the Linux private folder from the environment, trying XDG_RUNTIME_DIR, then
 * XDG_CACHE_HOME, then HOME; a variable that is unset or empty counts as missing.
 */
#include "os/private_folder.h"

namespace tavelin {

std::optional<PrivateFolderPlace> linux_private_folder_place(const EnvLookup& env) {
  auto set = [&env](const char* name) {
    auto value = env(name);
    return value && !value->empty() ? value : std::nullopt;
  };
  // Only the runtime choice leaves make_parents false.
  if (auto runtime = set("XDG_RUNTIME_DIR")) return PrivateFolderPlace{std::filesystem::path(*runtime) / "tavelin"};
  if (auto cache = set("XDG_CACHE_HOME")) {
    return PrivateFolderPlace{std::filesystem::path(*cache) / kAppIdentifier, true};
  }
  if (auto home = set("HOME")) {
    return PrivateFolderPlace{std::filesystem::path(*home) / ".cache" / kAppIdentifier, true};
  }
  return std::nullopt;
}

}  // namespace tavelin
