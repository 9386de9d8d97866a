#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/command_grants.h"

namespace tavelin {

// A window as the configuration defines it. The shell builds windows only from these, both at
// start (those marked `create_at_start`) and when the main window is built again from the tray.
struct WindowDefinition {
  std::string label;
  std::string page;   // path of the page inside the application's own assets, e.g. "index.html"
  std::string title;
  double width = 800.0;
  double height = 600.0;
  double min_width = 0.0;   // 0: no minimum
  double min_height = 0.0;
  bool center = false;
  bool visible = true;       // shown as soon as it is built
  bool create_at_start = true;
  bool resizable = true;
  std::string parent;        // label of the parent window, empty for none
  double max_width = 0.0;    // 0: no maximum
  double max_height = 0.0;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;   // title bar and frame
  bool focus = true;         // takes the focus when it is built
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool fullscreen = false;
  bool maximized = false;
};

// A picture as raw 8-bit RGBA pixels, rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// What the program fixes at build time and the shell is built from. Built once, then only read.
struct AppContext {
  std::string product_name;  // "Tavelin"
  std::string version;       // "0.5.0"
  std::string identifier;    // "com.morvek.tavelin": names the per-user data folder
  std::vector<WindowDefinition> windows;  // the first is "main"
  PackageInfo package;
  RgbaImage default_window_icon;
  std::vector<std::string> bundle_icons;
  AccessControl access_control;  // the pages' rights to "plugin:" commands, by window label
};

}  // namespace tavelin
