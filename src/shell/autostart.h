#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// The start-with-login plug-in: whether the desktop starts this program when the user logs in.
// Failures are error texts.
class AutostartPlugin {
 public:
  virtual ~AutostartPlugin() = default;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
  virtual Result<bool> is_enabled() = 0;
};

// What a start at login runs: `executable` with exactly `args`, registered under `app_name`.
struct AutostartSettings {
  std::string app_name;
  std::vector<std::string> args;
  std::filesystem::path executable;
};

// The platform's plug-in.
std::unique_ptr<AutostartPlugin> make_autostart_plugin(AutostartSettings settings);

class Shell;

// The program's way to the shell's plug-in.
Status enable_autostart(Shell& app);
Status disable_autostart(Shell& app);
Result<bool> is_autostart_enabled(Shell& app);

}  // namespace tavelin
