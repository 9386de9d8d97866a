#include <windows.h>

#include <cstdlib>

#include "helpers/scoped_env.h"
#include "os/text_windows.h"

namespace tavelin::testing {

std::optional<std::string> get_env(const char* name) {
  const wchar_t* value = ::_wgetenv(to_wide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return from_wide(value);
}

// _wputenv_s updates the run time's copy and the system's block alike; an empty value removes.
void set_env(const char* name, const char* value) {
  ::_wputenv_s(to_wide(name).c_str(), value ? to_wide(value).c_str() : L"");
}

}  // namespace tavelin::testing
