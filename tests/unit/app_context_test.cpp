// The build-time context: identity, the window "main", package information, icons and rights.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/build_context.h"
#include "helpers/files.h"
#include "helpers/temp_dir.h"
#include "os/process.h"

namespace tavelin::testing {
namespace {

// The product name and version are checked twice, once at the top level and once under package, so
// a rename or version bump has to keep both sets equal to these literals.
TEST(AppContext, IdentityAndPackage) {
  const auto context = build_context();
  EXPECT_EQ(context.product_name, "Tavelin");
  EXPECT_EQ(context.version, "0.5.0");
  EXPECT_EQ(context.identifier, "com.morvek.tavelin");
  EXPECT_EQ(context.package.name, "Tavelin");
  EXPECT_EQ(context.package.version, "0.5.0");
  EXPECT_EQ(context.package.authors, "Morvek");
  EXPECT_EQ(context.package.description, "Tavelin");
  EXPECT_EQ(context.package.package_name, "tavelin");
}

TEST(AppContext, OneHiddenCentredMainWindowThatCannotShrink) {
  const auto context = build_context();
  // ASSERT rather than EXPECT, because front() on an empty vector would be undefined behaviour.
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Tavelin");
  // The width and height equal the minimum width and height, so the window opens at its smallest
  // allowed size and can only grow; the maximum fields are expected to stay at 0.0.
  EXPECT_EQ(main.width, 950.0);
  EXPECT_EQ(main.height, 700.0);
  EXPECT_EQ(main.min_width, 950.0);
  EXPECT_EQ(main.min_height, 700.0);
  EXPECT_EQ(main.max_width, 0.0);
  EXPECT_EQ(main.max_height, 0.0);
  EXPECT_TRUE(main.center);
  // The window is created at start but not visible, and it is centred.
  EXPECT_FALSE(main.visible);
  EXPECT_TRUE(main.create_at_start);
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
  EXPECT_TRUE(main.decorations && main.focus);
  EXPECT_FALSE(main.always_on_top || main.skip_taskbar || main.fullscreen || main.maximized);
  // An empty parent label is expected for the main window.
  EXPECT_EQ(main.parent, "");
}

TEST(AppContext, BundleIconsInOrderAndEachCommitted) {
  const auto context = build_context();
  const std::vector<std::string> expected = {"icons/32x32.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.icns",
                                             "icons/icon.ico"};
  // This is vector equality, so the same names in another order fail.
  EXPECT_EQ(context.bundle_icons, expected);
  for (const auto& icon : context.bundle_icons) {
    // Each path is resolved under SOURCE_DIR, so it is the source tree's files that must exist;
    // streaming the icon names the failing entry.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(SOURCE_DIR) / icon))
        << icon;
  }
}

// Reads the alpha byte of pixel (x, y) from a row-major buffer with four bytes per pixel and alpha
// last; for example, (16, 16) in a 32-wide image is pixel 16*32+16 = 528, so byte 528*4+3 = 2115.
// There is no bounds check, so x and y must lie inside the image.
std::uint8_t alpha_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[(y * image.width + x) * 4 + 3];
}

TEST(AppContext, DefaultIconIs32By32RgbaWithRoundedCorners) {
  const auto icon = build_context().default_window_icon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  // 32 × 32 pixels × 4 bytes = 4096; this is asserted before alpha_at indexes the buffer.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  // The four corners are fully transparent and the centre fully opaque.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
    EXPECT_EQ(alpha_at(icon, x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(alpha_at(icon, 16, 16), 255);
}

TEST(AppContext, CarriesThePagesRights) {
  const auto context = build_context();
  // The rights table is reached through the context: main may call plugin:window|show and settings
  // may not.
  EXPECT_TRUE(check_command_access(context.access_control, "main", "plugin:window|show"));
  EXPECT_FALSE(check_command_access(context.access_control, "settings", "plugin:window|show"));
}

TEST(AppContext, ThreadBodyHandsBackTheSameContext) {
  const auto built = context_thread_body();
  // On failure the error text is printed, and has_value must hold before built is dereferenced
  // below.
  ASSERT_TRUE(built.has_value()) << built.error();
  const auto direct = build_context();
  // A few fields stand in for the whole context: identifier, window count, icon pixels byte for
  // byte, and grant count.
  EXPECT_EQ(built->identifier, direct.identifier);
  EXPECT_EQ(built->windows.size(), direct.windows.size());
  EXPECT_EQ(built->default_window_icon.pixels, direct.default_window_icon.pixels);
  EXPECT_EQ(built->access_control.grants.size(), direct.access_control.grants.size());
}

// The committed icons are what the reduction script makes of the project's icon today.
TEST(AppContext, CommittedIconsAreTheScriptsReductionOfTheProjectIcon) {
  // The script writes into a fresh temporary folder, so the committed files are untouched;
  // value_or(-1) turns a failed wait into a non-zero exit.
  TempDir temp;
  auto child = spawn_process(PYTHON3_PATH, {SOURCE_DIR "/scripts/make-icons.py", temp.path().string()});
  ASSERT_TRUE(child.has_value()) << child.error();
  ASSERT_EQ(child->wait().value_or(-1), 0);
  for (const char* file : {"src/config/default_icon_pixels.cpp", "icons/32x32.png",
                           "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico",
                           "icons/icon.icns"}) {
    // Each generated file must be non-empty, so two empty reads cannot pass as equal, and it must
    // match the committed file exactly.
    const auto made = read_text_file(temp.path() / file);
    EXPECT_FALSE(made.empty()) << file;
    EXPECT_EQ(made, read_text_file(std::filesystem::path(SOURCE_DIR) / file))
        << file << ": run /usr/bin/python3 scripts/make-icons.py and commit its output";
  }
}

}  // namespace
}  // namespace tavelin::testing
