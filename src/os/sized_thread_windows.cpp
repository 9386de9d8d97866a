#include <windows.h>

#include "os/paths.h"
#include "os/sized_thread.h"
#include "os/text_windows.h"

namespace tavelin {
namespace {

// A kernel handle, closed on every path.
struct HandleCloser {
  HANDLE value;
  ~HandleCloser() { ::CloseHandle(value); }
};

struct ThreadStart {
  const std::string* name;
  const std::function<void()>* body;
};

// SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
void name_this_thread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
  if (set != nullptr) set(::GetCurrentThread(), to_wide(name).c_str());
}

DWORD WINAPI thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  name_this_thread(*start->name);
  (*start->body)();
  return 0;
}

}  // namespace

Status run_on_sized_thread(const std::string& name, std::size_t stack_bytes,
                           const std::function<void()>& body) {
  ThreadStart start{&name, &body};
  // The size reserves the address space for the stack, as the main thread's is reserved.
  HANDLE raw = ::CreateThread(nullptr, stack_bytes, thread_main, &start,
                              STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (raw == nullptr) return failure(os_error_text(static_cast<int>(::GetLastError())));
  HandleCloser thread{raw};
  ::WaitForSingleObject(thread.value, INFINITE);
  return {};
}

}  // namespace tavelin
