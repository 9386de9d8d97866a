/*
 * Windows paths are UTF-16 natively, so each conversion goes through the wide-text helpers of
 * text_windows.h.
 */
#include "os/path_text.h"

#include "os/text_windows.h"

namespace tavelin {

std::filesystem::path path_from_utf8(std::string_view utf8) { return to_wide(utf8); }

std::string path_to_utf8(const std::filesystem::path& path) { return from_wide(path.native()); }

std::optional<std::string> path_to_unicode(const std::filesystem::path& path) {
  return from_wide_strict(path.native());
}

}  // namespace tavelin
