#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace tavelin {

// One window allowed to call one "plugin:" command. Grants follow the label, not the window
// object, so a main window built again after a hide to the tray keeps its rights. Every grant is
// for the application's own pages: the host gives the page channel to no other origin.
struct CommandGrant {
  std::string window_label;
};

// Compared bytewise: a name that differs from a granted one only in letter case has no entry.
using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct AccessControl {
  GrantTable grants;
  GrantTable denied;  // consulted first; nothing is denied today
};

// The rights of the two windows: "main" may call 101 plug-in commands, "settings" 92.
AccessControl build_access_control();

// Whether the page in `window_label` may send `command`. Bare names (the program's own commands)
// pass: the command dispatcher decides on them. A refused "plugin:" name gives
// "Command <name> not allowed by ACL".
Status check_command_access(const AccessControl& access, std::string_view window_label,
                            std::string_view command);

// The answer for an allowed "plugin:" command that no module implements.
std::string command_not_found_text(std::string_view command);

}  // namespace tavelin
