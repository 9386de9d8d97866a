#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The web pages the program carries inside its executable: every file the front-end build put
// into ui/dist/, stored Brotli-compressed under its path ("/index.html",
// "/resources/Inkjet Printer Nozzle Test Page.pdf"). Constant data: any thread may call these.

// The file stored under exactly `key`, uncompressed; nothing for an unknown key or a stored
// stream that does not decompress.
std::optional<std::string> asset_get(std::string_view key);

// Every key, in the table's (bytewise sorted) order.
std::vector<std::string_view> asset_keys();

// "'sha256-<Base64 of the SHA-256 of the file>'" for each script (".js"), in the order of their
// keys. The pages have no inline scripts, so there are no page hashes to add.
std::span<const std::string_view> asset_script_hashes();

struct ServedAsset {
  std::string content_type;
  std::string bytes;
  std::string key;  // the asset that answered
};

// The answer to a page's request to the application's own origin. `url_path` is the request's
// path as it arrived, still percent-encoded, without query or fragment. A path that names no
// asset gets the main page, so every request has an answer and nothing outside the compiled-in
// assets can ever be served.
ServedAsset serve_asset(std::string_view url_path);

}  // namespace tavelin
