#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "desktop/host_protocol.h"

namespace tavelin::host_protocol {

// The requests of a window's current document that await their answers. Each goes to the
// program under a number of the host's own, never the page's id: a page numbers its requests
// again with each document it loads, and an answer still on its way to a document that has gone
// must not answer the request of the one after it that happens to carry the same id.
class DocumentRequests {
 public:
  std::uint64_t next_number() const { return next_; }
  void sent(Json page_id) { waiting_.emplace(next_++, std::move(page_id)); }

  // The page id the answer numbered `number` is for, once; nothing for an answer to a document
  // that has gone or to a number never sent.
  std::optional<Json> answered(const Json& number) {
    if (!number.is_number_integer()) return std::nullopt;
    auto found = waiting_.find(number.get<std::uint64_t>());
    if (found == waiting_.end()) return std::nullopt;
    Json page_id = std::move(found->second);
    waiting_.erase(found);
    return page_id;
  }

  void new_document() { waiting_.clear(); }

 private:
  std::uint64_t next_ = 1;
  std::unordered_map<std::uint64_t, Json> waiting_;
};

}  // namespace tavelin::host_protocol
