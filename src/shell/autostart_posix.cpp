/*
 * On POSIX hosts the plug-in is an XdgAutostart, given the settings and the autostart folder.
 */
#include "shell/autostart.h"
#include "shell/xdg_autostart.h"

namespace tavelin {

std::unique_ptr<AutostartPlugin> make_autostart_plugin(AutostartSettings settings) {
  return std::make_unique<XdgAutostart>(std::move(settings), xdg_autostart_folder());
}

}  // namespace tavelin
