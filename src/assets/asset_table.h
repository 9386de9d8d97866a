#pragma once

#include <span>
#include <string_view>

// The table that the build generates from ui/dist/ (scripts/make-asset-table.py).
namespace tavelin::asset_table {

struct StoredAsset {
  std::string_view key;
  std::string_view compressed;  // Brotli
};

// Sorted by key, bytewise.
std::span<const StoredAsset> stored_assets();

// One per script, in the order of the scripts' keys.
std::span<const std::string_view> script_hashes();

}  // namespace tavelin::asset_table
