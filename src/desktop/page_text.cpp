#include "desktop/page_text.h"

#include <utility>

#include "desktop/bounded_json.h"

namespace tavelin::host_protocol {
namespace {

std::unexpected<PageRefusal> refuse(Json id, std::string error) {
  return std::unexpected(PageRefusal{std::move(id), std::move(error)});
}

std::string too_large(std::size_t bytes) {
  return "request too large: " + std::to_string(bytes) + " bytes, at most " + std::to_string(kMaxRequestBytes);
}

// The request's id, when it has one that its page can be answered by; null otherwise.
Json answerable_id(const Json& id) {
  if (!(id.is_number() || id.is_string())) return Json();
  return id;
}

// The id of a request that is not read, found without building the rest.
Json id_of_unread(std::string_view text) { return answerable_id(bounded_json::top_level_scalar(text, "id")); }

}  // namespace

std::expected<RequestLine, PageRefusal> request_line(std::string_view label, Instance instance, std::uint64_t number,
                                                     std::string text) {
  // First of all: neither reader takes a lone surrogate, the one that finds the id of a text too
  // long to read included, and a request it cannot find the id of is never answered.
  bounded_json::replace_lone_surrogates(text);
  if (text.size() > kMaxRequestBytes) return refuse(id_of_unread(text), too_large(text.size()));
  bounded_json::BoundedValue read = bounded_json::parse_bounded(text, kMaxDepth, kMaxRequestValues);
  if (read.too_many) {
    return refuse(id_of_unread(text),
                  "request too large: more than " + std::to_string(kMaxRequestValues) + " values");
  }
  Json id = read.value.is_object() ? answerable_id(read.value.value("id", Json())) : Json();
  if (id.is_null()) return refuse(Json(), "not an object with an id");
  if (read.too_deep) {
    return refuse(std::move(id), "request nested too deeply: more than " + std::to_string(kMaxDepth) + " levels");
  }
  auto cmd = read.value.find("cmd");
  if (cmd == read.value.end() || !cmd->is_string()) return refuse(std::move(id), "request without a command name");
  auto args = read.value.find("args");
  std::string line = write_message(HostMessage{PageRequest{std::string(label), number, cmd->get<std::string>(),
                                                           args == read.value.end() ? Json::object() : std::move(*args),
                                                           instance}});
  // Only a window label as long as a request could take the line past what the program reads.
  if (line.size() > kMaxRequestLineBytes) {
    return refuse(std::move(id), "request too large with its window's label: " + std::to_string(line.size()) +
                                     " bytes, at most " + std::to_string(kMaxRequestLineBytes));
  }
  return RequestLine{std::move(line), std::move(id)};
}

}  // namespace tavelin::host_protocol
