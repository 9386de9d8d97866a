#include "config/build_context.h"

#include <exception>

#include "config/default_icon.h"

namespace tavelin {
namespace {

constexpr const char* kProductName = "Tavelin";
constexpr const char* kVersion = "0.5.0";

// Only the title, the sizes, centring and the hidden start differ from a window's defaults; the
// rest of the definition is what the program relies on, so it is spelled out by the defaults.
WindowDefinition main_window() {
  WindowDefinition main;
  main.label = "main";
  main.page = "index.html";
  main.title = kProductName;
  main.width = 950.0;
  main.height = 700.0;
  main.min_width = 950.0;
  main.min_height = 700.0;
  main.center = true;
  main.visible = false;
  main.create_at_start = true;
  return main;
}

RgbaImage default_window_icon() {
  return RgbaImage{kDefaultIconSide, kDefaultIconSide,
                   {kDefaultIconPixels.begin(), kDefaultIconPixels.end()}};
}

}  // namespace

AppContext build_context() {
  AppContext context;
  context.product_name = kProductName;
  context.version = kVersion;
  // Names the per-user data folder: changing it loses the stored language, last print and
  // schedule.
  context.identifier = "com.morvek.tavelin";
  context.windows = {main_window()};
  context.package = PackageInfo{kProductName, kVersion, "Morvek", kProductName, "tavelin"};
  context.default_window_icon = default_window_icon();
  context.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"};
  context.access_control = build_access_control();
  return context;
}

Result<AppContext> context_thread_body() noexcept {
  try {
    return build_context();
  } catch (const std::exception& e) {
    return failure(e.what());
  } catch (...) {
    return failure("unknown exception");
  }
}

}  // namespace tavelin
