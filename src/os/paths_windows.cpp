/*
 * Gives the Windows counterparts: the data folder under the roaming application-data folder, the
 * program's file from GetModuleFileNameW, and error texts from FormatMessageW. Environment values
 * are read as UTF-16 through environment_value and become UTF-8 only when valid.
 */
#include "os/paths.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "os/environment_windows.h"
#include "os/text_windows.h"

namespace tavelin {
namespace {

struct CoTaskFree {
  void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

Result<std::filesystem::path> roaming_app_data() {
  // A set, non-empty APPDATA is used before the known-folder lookup.
  if (auto value = environment_value(L"APPDATA"); value && !value->empty()) return *value;
  wchar_t* raw = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  // The buffer is owned before the result is checked, so CoTaskMemFree runs on failure too.
  // HRESULT_CODE keeps the low 16 bits as a system error code.
  std::unique_ptr<wchar_t, CoTaskFree> folder(raw);
  if (FAILED(result)) return failure(os_error_text(HRESULT_CODE(result)));
  return std::filesystem::path(folder.get());
}

std::wstring trimmed(std::wstring text) {
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::optional<std::string> env_var(const char* name) {
  auto value = environment_value(to_wide(name));
  if (!value || value->empty()) return std::nullopt;
  // A value that is not valid Unicode gives nothing, as EnvLookup in paths.h asks.
  return from_wide_strict(*value);
}

Result<std::filesystem::path> user_data_folder() {
  auto base = roaming_app_data();
  if (!base) return base;
  return *base / std::wstring(to_wide(kAppIdentifier));
}

Result<std::filesystem::path> current_exe_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return failure(os_error_text(static_cast<int>(::GetLastError())));
    // A path that filled the buffer may have been cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    // From MAX_PATH (260) the buffer grows to 520, then 1040, and so on, until the length returned
    // is below its size.
    buffer.resize(buffer.size() * 2);
  }
}

std::string os_error_text(int error_number) {
  wchar_t* raw = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Owns FormatMessageW's allocation, so LocalFree releases it on every path.
  std::unique_ptr<wchar_t, decltype(&::LocalFree)> message(raw, &::LocalFree);
  const std::string text = length == 0 ? "Unknown error " + std::to_string(error_number)
                                       : from_wide(trimmed(std::wstring(raw, length)));
  return text + " (os error " + std::to_string(error_number) + ")";
}

// The C run time's errors (errno) have texts of their own; the system's codes go to the system.
std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::generic_category()) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
  }
  return os_error_text(error.value());
}

}  // namespace tavelin
