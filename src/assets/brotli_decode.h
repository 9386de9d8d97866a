#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// One whole Brotli stream, decompressed; nothing when the stream is damaged, cut short or
// followed by other bytes.
std::optional<std::string> brotli_decompress(std::string_view compressed);

}  // namespace tavelin
