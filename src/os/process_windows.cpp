/*
 * Starts, waits for and checks processes on Windows. spawn_process builds one command line from
 * the UTF-8 path and arguments, starts the child with no window and no inherited handles, and
 * keeps only the process handle; wait blocks on that handle and reads the exit code, and release
 * closes it.
 */
#include <windows.h>

#include "os/path_text.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/text_windows.h"
#include "os/windows_command_line.h"

namespace tavelin {
namespace {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

void ChildProcess::release() noexcept {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  reaped_ = true;
}

Result<std::int32_t> ChildProcess::wait() {
  // Once waited for, the child counts as reaped, so a second wait fails even though the handle is
  // still open.
  if (reaped_ || handle_ == nullptr) return failure(os_error_text(ERROR_INVALID_HANDLE));
  const HANDLE process = static_cast<HANDLE>(handle_);
  if (::WaitForSingleObject(process, INFINITE) == WAIT_FAILED) {
    return failure(os_error_text(static_cast<int>(::GetLastError())));
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) {
    return failure(os_error_text(static_cast<int>(::GetLastError())));
  }
  reaped_ = true;
  // A status such as an access violation has the top bit set and reads as a negative number.
  return static_cast<std::int32_t>(code);
}

Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                   const std::vector<std::string>& args) {
  const std::string program_utf8 = path_to_utf8(program);
  // The path is checked in its UTF-8 form, the same text that goes into the command line.
  if (holds_nul(program_utf8)) return failure("the program path holds a NUL character");
  for (const auto& arg : args) {
    if (holds_nul(arg)) return failure("an argument holds a NUL character");
  }

  std::wstring command_line = to_wide(windows_command_line(program_utf8, args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No handle of ours is inherited; the standard handles are the system's defaults.
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
    return failure(os_error_text(static_cast<int>(::GetLastError())));
  }
  ::CloseHandle(started.hThread);
  ChildProcess child;
  child.id_ = started.dwProcessId;
  child.handle_ = started.hProcess;
  child.reaped_ = false;
  return child;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

bool process_is_running(std::uint32_t process_id) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process_id));
  // A refused open means the process exists but belongs to someone else, so it counts as running;
  // any other failure counts as not running.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // A zero timeout answers without blocking: WAIT_TIMEOUT means the process has not yet ended.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

}  // namespace tavelin
