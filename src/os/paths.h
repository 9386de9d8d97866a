#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "os/result.h"

namespace tavelin {

inline constexpr std::string_view kAppIdentifier = "com.morvek.tavelin";

// An environment variable that is set and not empty.
std::optional<std::string> env_var(const char* name);

// Reads one environment variable: its value, or nothing when it is unset or not valid Unicode.
// Pure functions of the environment take one, so that their tables are checked on any machine.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The per-user folder that holds the store file and the web view's profile. Not created here.
Result<std::filesystem::path> user_data_folder();

// The running program's own file.
Result<std::filesystem::path> current_exe_path();

// The operating system's text for an error number: "<message> (os error <code>)". The number is
// errno on POSIX and a system error code (GetLastError, LSTATUS) on Windows.
std::string os_error_text(int error_number);

// The same for an error of the standard library, whichever kind of number it carries.
std::string os_error_text(const std::error_code& error);

// "<what>: <the system's text for error_number>", the form of every error about one file.
inline std::string os_error_about(const std::string& what, int error_number) {
  return what + ": " + os_error_text(error_number);
}

}  // namespace tavelin
