#include "desktop/page_text.h"

#include <utility>

#include "desktop/bounded_json.h"

namespace tavelin::host_protocol {
namespace {

std::unexpected<PageRefusal> refuse(Json id, std::string error) {
  return std::unexpected(PageRefusal{std::move(id), std::move(error)});
}

std::string too_large(std::size_t bytes) {
  return "request too large: " + std::to_string(bytes) + " bytes, at most " + std::to_string(kMaxLineBytes);
}

// The request's id, when it has one that its page can be answered by; null otherwise.
Json answerable_id(const Json& request) {
  if (!request.is_object()) return Json();
  auto id = request.find("id");
  if (id == request.end() || !(id->is_number() || id->is_string())) return Json();
  return *id;
}

}  // namespace

std::expected<std::string, PageRefusal> request_line(std::string_view label, Instance instance, std::string text) {
  bounded_json::replace_lone_surrogates(text);
  if (text.size() > kMaxLineBytes) {
    // Only the id is wanted: nothing below the request's own fields is built.
    return refuse(answerable_id(bounded_json::parse_bounded(text, 1).value), too_large(text.size()));
  }
  bounded_json::BoundedValue read = bounded_json::parse_bounded(text, kMaxDepth);
  Json id = answerable_id(read.value);
  if (id.is_null()) return refuse(Json(), "not an object with an id");
  if (read.too_deep) {
    return refuse(std::move(id), "request nested too deeply: more than " + std::to_string(kMaxDepth) + " levels");
  }
  auto cmd = read.value.find("cmd");
  if (cmd == read.value.end() || !cmd->is_string()) return refuse(std::move(id), "request without a command name");
  auto args = read.value.find("args");
  // What is checked is what goes: the line as written can be longer than the page's text.
  std::string line = write_message(HostMessage{PageRequest{std::string(label), id, cmd->get<std::string>(),
                                                           args == read.value.end() ? Json::object() : std::move(*args),
                                                           instance}});
  if (line.size() > kMaxLineBytes) return refuse(std::move(id), too_large(line.size()));
  return line;
}

}  // namespace tavelin::host_protocol
