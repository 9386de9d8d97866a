#pragma once

#include <string_view>

namespace tavelin {

// The content type a page's request is answered with, by the asset key's file name ending.
// Scripts are modules and must be text/javascript; WebAssembly must be application/wasm for
// the engine to compile it while it streams.
std::string_view content_type_for(std::string_view key);

}  // namespace tavelin
