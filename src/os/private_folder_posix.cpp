#include "os/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os/file_handle.h"

namespace tavelin {
namespace {

std::string error_about(const std::string& what, int error_number) {
  return what + ": " + os_error_text(error_number);
}

// Missing folders above the private one are made as the user's own cache folder is: 0700.
Status make_missing_parents(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (auto parent = folder.parent_path(); !parent.empty() && parent != parent.root_path();
       parent = parent.parent_path()) {
    struct stat info {};
    if (::stat(parent.c_str(), &info) == 0) break;
    missing.push_back(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      return failure(error_about("cannot create " + it->string(), errno));
    }
  }
  return {};
}

// The checks run on the opened folder itself, so nothing can be swapped in between check and
// use: a folder someone else prepared could otherwise receive the engine or the socket.
Status make_private(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(error_about("cannot create " + folder.string(), errno));
  }
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return failure(folder.string() + " is not a folder of its own (a link or a file)");
    }
    return failure(error_about("cannot open " + folder.string(), errno));
  }
  struct stat info {};
  if (::fstat(dir.get(), &info) != 0) return failure(error_about("cannot read " + folder.string(), errno));
  if (info.st_uid != ::geteuid()) return failure(folder.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0) {
    return failure(error_about("cannot make " + folder.string() + " private", errno));
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> prepare_private_folder() {
  const auto place = linux_private_folder_place(env_var);
  if (!place) return failure("no folder of this user's own: none of XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME is set");
  if (place->make_parents) {
    if (auto made = make_missing_parents(place->folder); !made) return failure(made.error());
  }
  if (auto made = make_private(place->folder); !made) return failure(made.error());
  return place->folder;
}

}  // namespace tavelin
