/*
 * Keeps the start-with-login setting as one desktop entry file in the XDG autostart folder. The
 * folder is resolved once by xdg_autostart_folder and passed in as a result, so a missing folder
 * becomes the error of every later operation through entry_file. enable writes the entry with the
 * executable and its arguments as the command, disable removes it, and is_enabled reads it back
 * and counts a hidden entry as off.
 */
#include <fstream>
#include <iterator>
#include <system_error>

#include "os/atomic_file.h"
#include "os/paths.h"
#include "shell/desktop_entry.h"
#include "shell/xdg_autostart.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, const std::error_code& error) {
  return std::string(what) + " " + path.string() + ": " + os_error_text(error.value());
}

}  // namespace

Result<fs::path> xdg_autostart_folder() {
  // A relative XDG_CONFIG_HOME is ignored: with XDG_CONFIG_HOME=/cfg the folder is /cfg/autostart,
  // but with "cfg" and HOME=/home/u it is /home/u/.config/autostart.
  if (auto config = env_var("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config) / "autostart";
  }
  if (auto home = env_var("HOME")) return fs::path(*home) / ".config" / "autostart";
  return failure("neither XDG_CONFIG_HOME nor HOME is set");
}

XdgAutostart::XdgAutostart(AutostartSettings settings, Result<fs::path> folder)
    : settings_(std::move(settings)), folder_(std::move(folder)) {}

Result<fs::path> XdgAutostart::entry_file() const {
  if (!folder_) return failure(folder_.error());
  // An app_name of "Tavelin" gives Tavelin.desktop in the folder.
  return *folder_ / (settings_.app_name + ".desktop");
}

Status XdgAutostart::enable() {
  auto file = entry_file();
  if (!file) return failure(file.error());
  // The executable comes first and the launch arguments follow, e.g. {"/opt/bin/tavelin",
  // "--minimized"}; if desktop_exec_value rejects the command, the file is left untouched.
  std::vector<std::string> command{settings_.executable.string()};
  command.insert(command.end(), settings_.args.begin(), settings_.args.end());
  auto exec = desktop_exec_value(command);
  if (!exec) return failure(exec.error());
  return replace_file_atomically(*file, desktop_entry_text(settings_.app_name, *exec));
}

Status XdgAutostart::disable() {
  auto file = entry_file();
  if (!file) return failure(file.error());
  std::error_code error;
  fs::remove(*file, error);  // an absent entry is already off
  if (error) return failure(describe("cannot remove", *file, error));
  return {};
}

Result<bool> XdgAutostart::is_enabled() {
  auto file = entry_file();
  if (!file) return failure(file.error());
  std::error_code error;
  // With an error code, exists is false both for an absent file and for a failed check; only the
  // error tells them apart.
  if (!fs::exists(*file, error)) {
    if (error) return failure(describe("cannot read", *file, error));
    return false;
  }
  std::ifstream in(*file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A failed open leaves the stream failed without end-of-file, and errno supplies the reason.
  if (!in && !in.eof()) {
    return failure("cannot read " + file->string() + ": " + os_error_text(errno));
  }
  // The entry is on only when it exists and is not hidden.
  return !desktop_entry_is_hidden(text);
}

}  // namespace tavelin
