#include <windows.h>

#include <string_view>

#include "os/atomic_file.h"
#include "os/engine_location.h"
#include "os/environment_windows.h"
#include "os/paths.h"
#include "os/text_windows.h"

// The engine binary given to the Windows build, carried in the program (cmake/windows.cmake).
extern const unsigned char kPrintEngineBinary[];
extern const std::size_t kPrintEngineBinarySize;

namespace tavelin {
namespace {

// A variable's value, or nothing when it is unset or not valid Unicode.
std::optional<std::string> unicode_env(const char* name) {
  auto value = environment_value(to_wide(name));
  if (!value) return std::nullopt;
  return from_wide_strict(*value);
}

}  // namespace

std::vector<std::string> engine_candidates() { return windows_engine_candidates(unicode_env); }

// The user's temporary folder is the user's own on Windows. The file is replaced whole, so a
// print starting meanwhile never runs half of it.
Status install_print_engine_file(const std::filesystem::path&) {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) {
    return failure(os_error_text(static_cast<int>(::GetLastError())));
  }
  folder.resize(length);
  const std::string_view bytes(reinterpret_cast<const char*>(kPrintEngineBinary),
                               kPrintEngineBinarySize);
  return replace_file_atomically(std::filesystem::path(folder) / L"sm.exe", bytes,
                                 {.refuse_read_only = false});
}

Status check_engine_before_start(const std::filesystem::path&) { return {}; }

}  // namespace tavelin
