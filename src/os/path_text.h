#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// Paths to and from the program's UTF-8 texts. A narrow path on Windows would be read in the
// ANSI code page, which cannot hold every name (a user whose name is not ASCII has such a
// temporary folder), so every conversion goes through these.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The path as UTF-8, each unconvertible part becoming U+FFFD: for messages.
std::string path_to_utf8(const std::filesystem::path& path);

// The path as UTF-8, or nothing when it is not valid Unicode.
std::optional<std::string> path_to_unicode(const std::filesystem::path& path);

}  // namespace tavelin
