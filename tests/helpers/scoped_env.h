#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace tavelin::testing {

// Reads, sets or removes an environment variable of this process (UTF-8 name and value). On
// Windows this is both the system's environment block, which child processes inherit and the
// program reads, and the C run time's copy.
std::optional<std::string> get_env(const char* name);
void set_env(const char* name, const char* value);

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.contains(name)) saved_[name] = get_env(name);
    set_env(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) set_env(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

#ifndef _WIN32
inline std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}
inline void set_env(const char* name, const char* value) {
  value ? ::setenv(name, value, 1) : ::unsetenv(name);
}
#endif

}  // namespace tavelin::testing
