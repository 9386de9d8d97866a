/*
 * Finds the data folder from XDG_DATA_HOME, else HOME, the program's file through /proc/self/exe,
 * and error texts from the generic error category.
 */
#include "os/paths.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tavelin {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so an empty XDG_DATA_HOME falls back to HOME.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

Result<std::filesystem::path> user_data_folder() {
  if (auto xdg = env_var("XDG_DATA_HOME")) {
    return std::filesystem::path(*xdg) / kAppIdentifier;
  }
  if (auto home = env_var("HOME")) {
    return std::filesystem::path(*home) / ".local" / "share" / kAppIdentifier;
  }
  return failure("neither XDG_DATA_HOME nor HOME is set");
}

Result<std::filesystem::path> current_exe_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return failure(os_error_text(error.value()));
  return path;
}

// For ENOENT (2) this gives "No such file or directory (os error 2)".
std::string os_error_text(int error_number) {
  return std::generic_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

}  // namespace tavelin
