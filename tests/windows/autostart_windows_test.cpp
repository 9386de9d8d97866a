// Start with login on Windows: the per-user Run value named after the program and the user's own
// switch for it under StartupApproved\Run, in the registry of the test's Wine prefix.
#include <windows.h>

#include "shell/autostart.h"
#include "shell/startup_approval.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

// The per-user Run key; the program's value here holds the quoted executable path followed by its
// arguments.
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The value of the same name under this key is binary, and the cases below read its first byte as
// the user's switch: odd is off, even is allowed.
constexpr const wchar_t* kApprovalKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Reads a REG_SZ value from the Run key, or gives nothing when it is absent, of another type, or
// longer than the 1024-character buffer.
std::optional<std::wstring> run_value(const wchar_t* name) {
  std::wstring value(1024, L'\0');
  DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // size goes in as the buffer's bytes and comes back as the bytes written including the
  // terminator, so "ab" gives 6 bytes and 6 / 2 - 1 = 2 characters.
  value.resize(size / sizeof(wchar_t) - 1);
  return value;
}

void set_approval(const wchar_t* name, std::vector<BYTE> value) {
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kApprovalKey, name, REG_BINARY, value.data(),
                              static_cast<DWORD>(value.size())),
            ERROR_SUCCESS);
}

class AutostartWindows : public WindowsTest {
 protected:
  // Removes both values so each test starts with autostart off; the results are ignored because a
  // value that is already absent is the wanted state.
  void TearDown() override {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tavelin");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, L"Tavelin");
  }
  // Built for each test from the name, one argument and an executable path containing a space,
  // which is why the expected Run value quotes the path.
  std::unique_ptr<AutostartPlugin> plugin_ = make_autostart_plugin(
      {"Tavelin", {"--minimized"}, folder() / "Tavelin App" / "tavelin.exe"});
};

TEST_F(AutostartWindows, TheRunValueIsWrittenReadAndRemoved) {
  EXPECT_EQ(plugin_->is_enabled(), false);
  ASSERT_TRUE(plugin_->enable());
  EXPECT_EQ(plugin_->is_enabled(), true);
  EXPECT_EQ(run_value(L"Tavelin"),
            L"\"" + (folder() / "Tavelin App" / "tavelin.exe").wstring() + L"\" --minimized");

  ASSERT_TRUE(plugin_->disable());
  EXPECT_EQ(plugin_->is_enabled(), false);
  EXPECT_EQ(run_value(L"Tavelin"), std::nullopt);
  EXPECT_TRUE(plugin_->disable()) << "an absent value is already off";
}

// The switch counts only while a Run value exists, and enabling again has to override it.
TEST_F(AutostartWindows, TheUsersSwitchIsHonouredAndEnablingTurnsItBackOn) {
  ASSERT_TRUE(plugin_->enable());
  struct Case {
    const char* what;
    std::vector<BYTE> approval;
    bool enabled;
  };
  const Case cases[] = {
      {"switched off (odd first byte)", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"allowed (even first byte)", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {"off with a time stamp", {1, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0, 0, 0, 1}, false},
  };
  for (const auto& c : cases) {
    set_approval(L"Tavelin", c.approval);
    EXPECT_EQ(plugin_->is_enabled(), c.enabled) << c.what;
  }
  // The last case left the switch off, so this enable must reset the switch, not just rewrite the
  // Run value.
  ASSERT_TRUE(plugin_->enable());
  EXPECT_EQ(plugin_->is_enabled(), true);
}

TEST_F(AutostartWindows, AnApprovalWithoutARunValueIsOff) {
  set_approval(L"Tavelin", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(plugin_->is_enabled(), false);
}

}  // namespace
}  // namespace tavelin::testing
