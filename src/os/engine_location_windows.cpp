#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "os/engine_location.h"
#include "os/paths.h"
#include "os/text_windows.h"

// The engine binary given to the Windows build, generated into the build at build time.
extern const unsigned char kPrintEngineBinary[];
extern const std::size_t kPrintEngineBinarySize;

namespace tavelin {
namespace {

// A variable's value, or nothing when it is unset or not valid Unicode.
std::optional<std::string> unicode_env(const char* name) {
  const std::wstring wide_name = to_wide(name);
  const wchar_t* value = ::_wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return from_wide_strict(value);
}

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

Status write_whole(const std::wstring& file) {
  HandleCloser out{::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (out.handle == INVALID_HANDLE_VALUE) return failure(os_error_text(::GetLastError()));
  std::size_t done = 0;
  while (done < kPrintEngineBinarySize) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(kPrintEngineBinarySize - done, 1 << 20));
    if (!::WriteFile(out.handle, kPrintEngineBinary + done, chunk, &written, nullptr)) {
      return failure(os_error_text(::GetLastError()));
    }
    done += written;
  }
  if (!::FlushFileBuffers(out.handle)) return failure(os_error_text(::GetLastError()));
  return {};
}

}  // namespace

std::vector<std::string> engine_candidates() { return windows_engine_candidates(unicode_env); }

// The user's temporary folder is private to the user on Windows. The binary is written under a
// temporary name and moved over the old one, so a print starting meanwhile never runs half of it.
Status install_print_engine_file(const std::filesystem::path&) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return failure(os_error_text(::GetLastError()));
  const std::wstring target = std::wstring(folder) + L"sm.exe";
  const std::wstring partial = target + L".part";
  if (auto written = write_whole(partial); !written) return written;
  if (!::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const auto error = ::GetLastError();
    ::DeleteFileW(partial.c_str());
    return failure(os_error_text(static_cast<int>(error)));
  }
  return {};
}

}  // namespace tavelin
