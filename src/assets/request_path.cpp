/*
 * Turns a page's request path into the asset keys that may answer it. The path loses one trailing
 * slash, is percent-decoded, is made valid UTF-8, and then loses one leading slash. Each candidate
 * built from it is then normalised by asset_key, so empty parts and repeated slashes vanish.
 */
#include "assets/request_path.h"

#include "os/utf8.h"

namespace tavelin {
namespace {

// Gives -1 for a character that is not a hexadecimal digit, so a caller tests validity and reads
// the value with the same call.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "/" followed by the path's non-empty parts joined by "/".
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // Using "<=" lets the part after the last slash be read. For example, "a//b/" yields parts "a",
  // "", "b" and "", and gives "/a/b".
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) key.append("/").append(path.substr(start, end - start));
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string decoded_request_path(std::string_view url_path) {
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string path = to_valid_utf8(percent_decode(url_path));
  // An empty path, from "" or "/", becomes "index.html", so the first candidate is "/index.html".
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      // For example, "%2F" becomes '/', which asset_key then treats as a separator.
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::string> candidate_asset_keys(std::string_view url_path) {
  const std::string path = decoded_request_path(url_path);
  return {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
          "/index.html"};
}

}  // namespace tavelin
