#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "desktop/host_protocol.h"

// What the window host makes of the text a page sends: the page's bridge writes {id, cmd, args}
// with JSON.stringify, but any script of the page can send any text.
namespace tavelin::host_protocol {

// Why a page's text is not passed on. `error` answers the request `id`; a null `id` means the
// text holds no id to answer to.
struct PageRefusal {
  Json id;
  std::string error;
};

// A page's request as it goes to the program: under the host's `number` for it, not the page's
// own id, which is kept to answer the page by.
struct RequestLine {
  std::string line;
  Json page_id;
};

// The line that carries a page's text to the program as a request of the window `label` built
// as `instance`, numbered `number`, or why it is refused.
std::expected<RequestLine, PageRefusal> request_line(std::string_view label, Instance instance, std::uint64_t number,
                                                     std::string text);

}  // namespace tavelin::host_protocol
