#include "os/engine_location.h"

#include "os/utf8.h"

namespace tavelin {
namespace {

// A value that the lookup gives but that is not valid UTF-8 counts as unset, as on Windows,
// where such a value cannot be read as text.
std::optional<std::string> unicode_var(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (value && to_valid_utf8(*value) != *value) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> windows_engine_candidates(const EnvLookup& env) {
  std::vector<std::string> candidates;
  auto temp = unicode_var(env, "TEMP");
  if (!temp) temp = unicode_var(env, "TMP");
  if (temp) candidates.push_back(*temp + "\\sm.exe");
  if (auto local = unicode_var(env, "LOCALAPPDATA")) {
    candidates.push_back(*local + "\\SumatraPDF\\sm.exe");
  }
  candidates.emplace_back("C:\\Program Files\\SumatraPDF\\sm.exe");
  candidates.emplace_back("C:\\Program Files (x86)\\SumatraPDF\\sm.exe");
  return candidates;
}

std::filesystem::path linux_engine_folder(const EnvLookup& env, std::uint32_t uid) {
  if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    return std::filesystem::path(*runtime) / "tavelin";
  }
  auto temp = env("TMPDIR");
  const std::filesystem::path base = temp && !temp->empty() ? *temp : "/tmp";
  return base / ("tavelin-" + std::to_string(uid));
}

std::vector<std::string> linux_engine_candidates(const EnvLookup& env, std::uint32_t uid) {
  return {
      (linux_engine_folder(env, uid) / kEngineFileName).string(),
      "/usr/lib/tavelin/sm.exe",
      "/usr/local/lib/tavelin/sm.exe",
  };
}

}  // namespace tavelin
