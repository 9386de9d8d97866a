#include "engine/queue_names.h"

#include <cups/cups.h>

#include <memory>

namespace tavelin::engine {
namespace {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

// A scheduler that answers "not found" simply has no queues; any other error status means it
// could not be asked, which must not look like "no printers".
bool enumeration_failed() {
  const ipp_status_t status = cupsLastError();
  return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

}  // namespace

std::optional<std::vector<std::string>> queue_names() {
  // A connection of our own, so that a scheduler that cannot be reached is a failure rather than
  // the empty list libcups gives for it otherwise.
  std::unique_ptr<http_t, HttpClose> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
  if (!http) return std::nullopt;

  cups_dest_t* list = nullptr;
  const int count = cupsGetDests2(http.get(), &list);
  auto free_list = [count](cups_dest_t* destinations) { cupsFreeDests(count, destinations); };
  std::unique_ptr<cups_dest_t, decltype(free_list)> destinations(list, free_list);
  if (count == 0 && enumeration_failed()) return std::nullopt;

  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& destination = list[i];
    if (destination.instance != nullptr || destination.name == nullptr) continue;
    names.emplace_back(destination.name);
  }
  return names;
}

}  // namespace tavelin::engine
