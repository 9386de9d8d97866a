/*
 * Looks up the compiled-in web assets in the generated table by binary search and decompresses
 * them on each call; nothing is cached. It answers page requests by trying each candidate key for
 * a URL path in turn.
 */
#include "assets/assets.h"

#include <algorithm>

#include "assets/asset_table.h"
#include "assets/brotli_decode.h"
#include "assets/content_type.h"
#include "assets/request_path.h"

namespace tavelin {

std::optional<std::string> asset_get(std::string_view key) {
  const auto table = asset_table::stored_assets();
  // The binary search on the key field relies on the table being sorted bytewise. The equality
  // check after it rejects the nearest larger key.
  const auto found = std::ranges::lower_bound(table, key, {}, &asset_table::StoredAsset::key);
  if (found == table.end() || found->key != key) return std::nullopt;
  return brotli_decompress(found->compressed);
}

std::vector<std::string_view> asset_keys() {
  std::vector<std::string_view> keys;
  for (const auto& asset : asset_table::stored_assets()) keys.push_back(asset.key);
  return keys;
}

std::span<const std::string_view> asset_script_hashes() { return asset_table::script_hashes(); }

ServedAsset serve_asset(std::string_view url_path) {
  // The first candidate that exists and decompresses wins. A damaged stream is skipped just like a
  // missing key.
  for (auto& key : candidate_asset_keys(url_path)) {
    auto bytes = asset_get(key);
    if (!bytes) continue;
    // Braced initialisation runs left to right, so content_type_for reads `key` before it is moved
    // into the last field.
    return ServedAsset{std::string(content_type_for(key)), std::move(*bytes), std::move(key)};
  }
  // Only when the main page itself is missing or damaged, which the build rules out.
  return ServedAsset{"text/plain", "", ""};
}

}  // namespace tavelin
