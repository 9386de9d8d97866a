#include "os/engine_location.h"

#include "os/private_folder.h"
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

std::vector<std::string> linux_engine_candidates(const EnvLookup& env) {
  std::vector<std::string> candidates;
  if (auto place = linux_private_folder_place(env)) {
    candidates.push_back((place->folder / kEngineFileName).string());
  }
  candidates.emplace_back("/usr/lib/tavelin/sm.exe");
  candidates.emplace_back("/usr/local/lib/tavelin/sm.exe");
  return candidates;
}

}  // namespace tavelin
