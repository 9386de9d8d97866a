#include "os/trusted_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "os/paths.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;

// Passing through a folder needs only the right to search it, not to list it (a parent of the
// homes is often 0711): a path descriptor reads nothing, yet it can be looked at and the *at calls
// work relative to it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// As the system's own path lookup allows.
constexpr int kLinksAtMost = 40;
constexpr char kNothingPrivate[] = ", so nothing private can be kept under it";

bool others_can_write(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Root can change anything anyway.
bool trusted_owner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// A folder reached on the way. In a folder others can write, the sticky bit stops them from
// renaming or removing only what is not theirs, so what lies in it must be this user's or root's.
struct Reached {
  FileHandle folder;
  fs::path path;
  bool only_trusted_inside = false;
};

Result<Reached> check_folder(FileHandle folder, const fs::path& path) {
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return failure(os_error_about("cannot read " + path.string(), errno));
  if (!trusted_owner(info.st_uid)) return failure(path.string() + " belongs to another user" + kNothingPrivate);
  if (others_can_write(info) && (info.st_mode & S_ISVTX) == 0) {
    return failure(path.string() + " can be written by other users" + kNothingPrivate);
  }
  return Reached{std::move(folder), path, others_can_write(info)};
}

Result<Reached> open_root() {
  FileHandle root(::open("/", kFolderFlags));
  if (!root.valid()) return failure(os_error_about("cannot open /", errno));
  return check_folder(std::move(root), "/");
}

Result<fs::path> read_link(const Reached& here, const std::string& name) {
  const auto path = here.path / name;
  struct stat info {};
  if (::fstatat(here.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure(os_error_about("cannot read " + path.string(), errno));
  }
  if (!S_ISLNK(info.st_mode)) return failure(path.string() + " is not a folder");
  if (here.only_trusted_inside && !trusted_owner(info.st_uid)) {
    return failure(path.string() + " is a link that another user can change" + kNothingPrivate);
  }
  std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
  const ssize_t got = ::readlinkat(here.folder.get(), name.c_str(), target.data(), target.size());
  if (got < 0) return failure(os_error_about("cannot read " + path.string(), errno));
  // A link that grew since it was measured is read again by the next walk; this one gives up.
  if (static_cast<std::size_t>(got) == target.size()) return failure(path.string() + " changed while it was read");
  target.resize(static_cast<std::size_t>(got));
  return fs::path(target);
}

FileHandle open_or_make(const Reached& here, const std::string& name, bool make_missing) {
  FileHandle next(::openat(here.folder.get(), name.c_str(), kFolderFlags));
  if (next.valid() || errno != ENOENT || !make_missing) return next;
  // Someone else making it first is fine here: the folder made is checked like any other.
  if (::mkdirat(here.folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return next;
  return FileHandle(::openat(here.folder.get(), name.c_str(), kFolderFlags));
}

void put_in_front(std::deque<std::string>& pending, const fs::path& path) {
  const auto relative = path.relative_path();
  pending.insert(pending.begin(), relative.begin(), relative.end());
}

}  // namespace

Result<FileHandle> open_trusted_folder(const fs::path& folder, bool make_missing) {
  std::error_code error;
  const auto absolute = fs::absolute(folder, error);
  if (error) return failure("cannot find " + folder.string() + ": " + os_error_text(error));
  std::deque<std::string> pending;
  put_in_front(pending, absolute);

  auto here = open_root();
  int links = 0;
  while (here && !pending.empty()) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    const auto path = name == ".." ? here->path.parent_path() : here->path / name;
    FileHandle next = open_or_make(*here, name, make_missing);
    if (next.valid()) {
      here = check_folder(std::move(next), path);
      continue;
    }
    // O_NOFOLLOW answers a link with ELOOP, O_DIRECTORY anything else but a folder with ENOTDIR.
    if (errno != ELOOP && errno != ENOTDIR) return failure(os_error_about("cannot open " + path.string(), errno));
    auto target = read_link(*here, name);
    if (!target) return failure(target.error());
    if (++links > kLinksAtMost) return failure(os_error_about(path.string(), ELOOP));
    put_in_front(pending, *target);
    if (target->is_absolute()) here = open_root();
  }
  if (!here) return failure(here.error());
  return std::move(here->folder);
}

}  // namespace tavelin
