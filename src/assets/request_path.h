#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The asset keys that may answer a page's request, best first: the path itself, then as a page
// without its ".html", then as a folder's "index.html", and last the main page "/index.html".
// `url_path` is still percent-encoded; "%" and two hexadecimal digits become that byte, invalid
// UTF-8 becomes U+FFFD, and "/" or an empty path means the main page.
std::vector<std::string> candidate_asset_keys(std::string_view url_path);

// "%" followed by two hexadecimal digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace tavelin
