/*
 * Turns start-with-login on and off in the current user's registry. Enabling writes the command
 * line under the Run key, then marks the same name allowed under StartupApproved. Disabling
 * removes only the Run value. The check reads the Run value first and looks at the approval bytes
 * only when that value exists.
 */
#include <windows.h>

#include <vector>

#include "os/paths.h"
#include "os/text_windows.h"
#include "os/windows_command_line.h"
#include "shell/autostart.h"
#include "shell/startup_approval.h"

namespace tavelin {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Registry calls return the error code itself rather than setting the last error, so that code is
// turned into text directly.
std::string registry_error(LSTATUS status) { return os_error_text(static_cast<int>(status)); }

// Start with login on Windows: the per-user "Run" value named after the program, honouring the
// user's own switch for it under "StartupApproved\Run".
class RegistryAutostart final : public AutostartPlugin {
 public:
  explicit RegistryAutostart(AutostartSettings settings) : settings_(std::move(settings)) {}

  Status enable() override {
    const auto exe = settings_.executable.u8string();
    const std::wstring command = to_wide(
        windows_command_line(std::string(exe.begin(), exe.end()), settings_.args));
    // A REG_SZ size is in bytes and includes the terminating NUL, so a 20-character command takes
    // 42 bytes.
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    LSTATUS status = ::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name().c_str(), REG_SZ,
                                       command.c_str(), bytes);
    if (status != ERROR_SUCCESS) return failure(registry_error(status));
    // A switch the user once turned off in the system's settings would keep the entry dead.
    const auto allowed = startup_approval_allowed_value();
    status = ::RegSetKeyValueW(HKEY_CURRENT_USER, kApprovalKey, name().c_str(), REG_BINARY,
                               allowed.data(), static_cast<DWORD>(allowed.size()));
    // A failure here still leaves the Run value written.
    if (status != ERROR_SUCCESS) return failure(registry_error(status));
    return {};
  }

  Status disable() override {
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name().c_str());
    // A value that is already absent counts as disabled.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      return failure(registry_error(status));
    }
    return {};
  }

  Result<bool> is_enabled() override {
    LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, name().c_str(), RRF_RT_REG_SZ,
                                    nullptr, nullptr, nullptr);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return failure(registry_error(status));

    // A stored value larger than this buffer makes the read fail and comes back as an error. A
    // shorter one is trimmed to its real length below.
    std::vector<std::uint8_t> approval(64);
    auto size = static_cast<DWORD>(approval.size());
    status = ::RegGetValueW(HKEY_CURRENT_USER, kApprovalKey, name().c_str(), RRF_RT_REG_BINARY,
                            nullptr, approval.data(), &size);
    // With no approval entry, the Run value alone decides.
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS) return failure(registry_error(status));
    approval.resize(size);
    return startup_approval_allows(approval);
  }

 private:
  std::wstring name() const { return to_wide(settings_.app_name); }

  const AutostartSettings settings_;
};

}  // namespace

std::unique_ptr<AutostartPlugin> make_autostart_plugin(AutostartSettings settings) {
  return std::make_unique<RegistryAutostart>(std::move(settings));
}

}  // namespace tavelin
