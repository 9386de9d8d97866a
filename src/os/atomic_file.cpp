/*
 * Shared helpers for atomic replacement: naming a target's temporary after a process id, resolving
 * the target through chains of symbolic links, and deleting temporaries left by processes no
 * longer running. Cleanup resolves the link first, so it scans the folder where the real file and
 * its temporaries live.
 */
#include "os/atomic_file.h"

#include <charconv>
#include <string>
#include <system_error>

#include "os/paths.h"
#include "os/process.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr int kLinkLimit = 40;  // as the kernel's own limit on a chain of links

// The process id that `name` carries as a temporary of `base`, when it is one.
std::optional<std::uint32_t> temporary_owner(std::string_view name, std::string_view base) {
  if (!name.starts_with(base)) return std::nullopt;
  name.remove_prefix(base.size());
  if (!name.starts_with(kTemporaryMark)) return std::nullopt;
  name.remove_prefix(kTemporaryMark.size());
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
  // Rejects a mark with no digits or with anything after them, so "config.json.tmp-12a" is not
  // taken as process 12.
  if (error != std::errc() || end != name.data() + name.size() || name.empty()) {
    return std::nullopt;
  }
  return id;
}

}  // namespace

fs::path atomic_temporary_path(const fs::path& target, std::uint32_t process_id) {
  fs::path temporary = target;
  temporary += std::string(kTemporaryMark) + std::to_string(process_id);
  return temporary;
}

Result<fs::path> final_link_target(const fs::path& target) {
  fs::path current = target;
  for (int hops = 0; hops < kLinkLimit; ++hops) {
    std::error_code error;
    // A status error ends the walk at the current path, as if it were not a link.
    if (!fs::is_symlink(fs::symlink_status(current, error)) || error) return current;
    const fs::path next = fs::read_symlink(current, error);
    if (error) return failure("cannot read link " + current.string() + ": " + os_error_text(error.value()));
    // A relative link is resolved against the link's own folder: "data/cfg" pointing to "../cfg"
    // gives "data/../cfg".
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return failure("cannot write " + target.string() + ": too many levels of symbolic links");
}

void remove_abandoned_temporaries(const fs::path& target) {
  const auto resolved = final_link_target(target);
  if (!resolved) return;
  const std::string base = resolved->filename().string();
  std::error_code error;
  fs::directory_iterator entries(resolved->parent_path(), error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const auto owner = temporary_owner(entries->path().filename().string(), base);
    if (!owner || process_is_running(*owner)) continue;
    std::error_code ignored;
    fs::remove(entries->path(), ignored);
  }
}

}  // namespace tavelin
