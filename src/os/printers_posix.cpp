#include <cups/cups.h>

#include <memory>

#include "os/printers.h"

namespace tavelin {
namespace {

constexpr const char* kEnumerationFailed = "Failed to enumerate printers via CUPS";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

struct Destinations {
  int count = 0;
  cups_dest_t* list = nullptr;
  Destinations() = default;
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
  ~Destinations() { cupsFreeDests(count, list); }
};

// A scheduler that answers "not found" simply has no queues; any other error status means it
// could not be asked, which must not look like "no printers".
bool enumeration_failed() {
  const ipp_status_t status = cupsLastError();
  return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

}  // namespace

Result<std::vector<std::string>> printer_names() {
  // A connection of our own, closed here, rather than the library's shared one per thread.
  std::unique_ptr<http_t, HttpClose> http(httpConnect2(cupsServer(), ippPort(), nullptr,
                                                       AF_UNSPEC, cupsEncryption(), 1, 30000,
                                                       nullptr));
  if (!http) return failure(kEnumerationFailed);

  Destinations destinations;
  destinations.count = cupsGetDests2(http.get(), &destinations.list);
  if (destinations.count == 0 && enumeration_failed()) return failure(kEnumerationFailed);

  std::vector<std::string> names;
  for (int i = 0; i < destinations.count; ++i) {
    const cups_dest_t& destination = destinations.list[i];
    // Instances are saved option sets of a queue the user defined, not printers.
    if (destination.instance != nullptr || destination.name == nullptr) continue;
    names.emplace_back(destination.name);
  }
  return names;
}

}  // namespace tavelin
