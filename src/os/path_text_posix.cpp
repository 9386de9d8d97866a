/*
 * On POSIX a path's native form is its bytes, read as UTF-8; a path is Unicode when repairing it
 * changes nothing.
 */
#include "os/path_text.h"

#include "os/utf8.h"

namespace tavelin {

std::filesystem::path path_from_utf8(std::string_view utf8) { return std::string(utf8); }

std::string path_to_utf8(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

std::optional<std::string> path_to_unicode(const std::filesystem::path& path) {
  if (to_valid_utf8(path.native()) != path.native()) return std::nullopt;
  return path.native();
}

}  // namespace tavelin
