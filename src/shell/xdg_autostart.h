#pragma once

#include <filesystem>

#include "shell/autostart.h"

namespace tavelin {

// The per-user autostart folder of the XDG rules: $XDG_CONFIG_HOME/autostart, where an unset
// or relative XDG_CONFIG_HOME means ~/.config.
Result<std::filesystem::path> xdg_autostart_folder();

// Start with login on desktops that follow the XDG rules: an application entry named after the
// program in the autostart folder. It is on while the entry exists and is not hidden.
class XdgAutostart final : public AutostartPlugin {
 public:
  XdgAutostart(AutostartSettings settings, Result<std::filesystem::path> folder);

  Status enable() override;
  Status disable() override;
  Result<bool> is_enabled() override;

 private:
  Result<std::filesystem::path> entry_file() const;

  const AutostartSettings settings_;
  const Result<std::filesystem::path> folder_;
};

}  // namespace tavelin
