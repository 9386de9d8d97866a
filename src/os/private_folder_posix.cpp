/*
 * Makes and checks the user's private folder on POSIX. Both paths find the place from the
 * environment, open its parent through open_trusted_folder, then open the folder by name relative
 * to that parent's descriptor with O_NOFOLLOW, so a link put in its place is refused rather than
 * followed. prepare_private_folder creates the folder with mode 0700 first and narrows a mode open
 * to others; check_private_file only looks, never makes parents, and then inspects one file
 * inside.
 */
#include "os/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_handle.h"
#include "os/trusted_folder.h"

namespace tavelin {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Result<PrivateFolderPlace> place_of_this_user() {
  auto place = linux_private_folder_place(env_var);
  if (!place) return failure("no folder of this user's own: none of XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME is set");
  return *place;
}

struct OwnFolder {
  FileHandle dir;
  mode_t mode = 0;
};

// The private folder itself, opened in its checked parent: the user's own and no link, whoever
// made it.
Result<OwnFolder> open_own_folder(const FileHandle& parent, const std::filesystem::path& folder) {
  FileHandle dir(::openat(parent.get(), folder.filename().c_str(), kFolderFlags));
  if (!dir.valid()) {
    // O_NOFOLLOW gives ELOOP for a link and O_DIRECTORY gives ENOTDIR for a file; both are
    // reported as not a folder rather than as a system error.
    if (errno == ELOOP || errno == ENOTDIR) {
      return failure(folder.string() + " is not a folder of its own (a link or a file)");
    }
    return failure(os_error_about("cannot open " + folder.string(), errno));
  }
  struct stat info {};
  if (::fstat(dir.get(), &info) != 0) return failure(os_error_about("cannot read " + folder.string(), errno));
  if (info.st_uid != ::geteuid()) return failure(folder.string() + " belongs to another user");
  return OwnFolder{std::move(dir), info.st_mode};
}

Result<FileHandle> open_parent(const PrivateFolderPlace& place) {
  return open_trusted_folder(place.folder.parent_path(), place.make_parents);
}

}  // namespace

Result<std::filesystem::path> prepare_private_folder() {
  const auto place = place_of_this_user();
  if (!place) return failure(place.error());
  const auto& folder = place->folder;
  const auto parent = open_parent(*place);
  if (!parent) return failure(parent.error());
  // EEXIST is accepted because the folder may remain from an earlier run; open_own_folder then
  // decides whether it can be used.
  if (::mkdirat(parent->get(), folder.filename().c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(os_error_about("cannot create " + folder.string(), errno));
  }
  const auto own = open_own_folder(*parent, folder);
  if (!own) return failure(own.error());
  // For example, mode 0755 has bits 055 within 077, so it becomes 0700; a folder already at 0700
  // is left untouched.
  if ((own->mode & 077) != 0 && ::fchmod(own->dir.get(), 0700) != 0) {
    return failure(os_error_about("cannot make " + folder.string() + " private", errno));
  }
  return folder;
}

Status check_private_file(const std::string& name) {
  const auto place = place_of_this_user();
  if (!place) return failure(place.error());
  // Parents are never made here: a missing one makes the check fail.
  const auto parent = open_parent(PrivateFolderPlace{place->folder, false});
  if (!parent) return failure(parent.error());
  const auto own = open_own_folder(*parent, place->folder);
  if (!own) return failure(own.error());
  const auto path = place->folder / name;
  // Only write bits for group and others matter; a folder readable by others passes.
  if ((own->mode & (S_IWGRP | S_IWOTH)) != 0) {
    return failure(place->folder.string() + " can be written by other users, so " + path.string() + " may not be ours");
  }
  // Looked at, not opened: a link is seen as one, and nothing waits on a pipe.
  FileHandle file(::openat(own->dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return failure(os_error_about("cannot read " + path.string(), errno));
  if (S_ISLNK(info.st_mode)) return failure(path.string() + " is a link, not the file the program put there");
  // Only a plain file can be run; anything else is left for the start to fail on with the
  // system's own error.
  if (S_ISREG(info.st_mode) && (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    return failure(path.string() + " is not this user's alone");
  }
  return {};
}

}  // namespace tavelin
