/*
 * Maps an asset key to a content type by trying each known file ending in table order, falling
 * back to a generic byte stream when none matches.
 */
#include "assets/content_type.h"

#include <array>
#include <utility>

namespace tavelin {

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".pdf", "application/pdf"},
      {".wasm", "application/wasm"},
  }};
  for (const auto& [ending, type] : kTypes) {
    // Matching is case-sensitive, so "INDEX.HTML" gets the default type rather than text/html.
    if (key.ends_with(ending)) return type;
  }
  return "application/octet-stream";
}

}  // namespace tavelin
