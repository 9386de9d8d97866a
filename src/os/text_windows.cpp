/*
 * Converts between UTF-8 and UTF-16 with the Win32 conversion calls, each made twice: once to
 * learn the size and once to fill a buffer of that size. from_wide turns a failed conversion into
 * an empty string, whereas from_wide_strict returns nothing when the text holds invalid UTF-16.
 */
#include "os/text_windows.h"

#include <windows.h>

namespace tavelin {
namespace {

std::optional<std::string> convert(std::wstring_view wide, DWORD flags) {
  if (wide.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  // Zero or less means the conversion failed, as it does for invalid characters under
  // WC_ERR_INVALID_CHARS.
  if (size <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                        size, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string from_wide(std::wstring_view wide) { return convert(wide, 0).value_or(std::string()); }

std::optional<std::string> from_wide_strict(std::wstring_view wide) {
  return convert(wide, WC_ERR_INVALID_CHARS);
}

}  // namespace tavelin
