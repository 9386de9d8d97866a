#pragma once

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

// The line that carries a page's text to the program as a request of the window `label` built
// as `instance`, or why it is refused.
std::expected<std::string, PageRefusal> request_line(std::string_view label, Instance instance, std::string text);

}  // namespace tavelin::host_protocol
