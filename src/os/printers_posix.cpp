#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>

#include "os/cups_library.h"
#include "os/printers.h"
#include "os/sized_thread.h"

namespace tavelin {
namespace {

constexpr const char* kEnumerationFailed = "Failed to enumerate printers via CUPS";

// libcups keeps its buffers on the heap; its calls here stay far below this.
constexpr std::size_t kListingStackBytes = 1024 * 1024;

// A scheduler that answers "not found" simply has no queues; any other error status means it
// could not be asked, which must not look like "no printers".
bool enumeration_failed(const CupsLibrary& cups) {
  const ipp_status_t status = cups.last_error();
  return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

Result<std::vector<std::string>> list_destinations(CupsLibrary& cups) {
  // A connection of our own, closed here, rather than the library's shared one per thread.
  auto close = [&cups](http_t* http) { cups.close(http); };
  std::unique_ptr<http_t, decltype(close)> http(cups.connect_to_scheduler(), close);
  if (!http) return failure(kEnumerationFailed);

  cups_dest_t* list = nullptr;
  const int count = cups.get_destinations(http.get(), &list);
  auto free_list = [&cups, count](cups_dest_t* destinations) { cups.free_destinations(count, destinations); };
  std::unique_ptr<cups_dest_t, decltype(free_list)> destinations(list, free_list);
  if (count == 0 && enumeration_failed(cups)) return failure(kEnumerationFailed);

  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& destination = list[i];
    // Instances are saved option sets of a queue the user defined, not printers.
    if (destination.instance != nullptr || destination.name == nullptr) continue;
    names.emplace_back(destination.name);
  }
  return names;
}

}  // namespace

Result<std::vector<std::string>> printer_names() {
  // Each load of libcups is undone before the next one.
  static std::mutex one_listing_at_a_time;
  std::lock_guard lock(one_listing_at_a_time);
  auto cups = CupsLibrary::load();
  if (!cups) return failure(kEnumerationFailed);
  // libcups keeps per-thread state under a key whose destructor is in the library: the calls run
  // on a thread of their own, which frees that state as it ends, before the library goes.
  Result<std::vector<std::string>> names = failure(kEnumerationFailed);
  std::exception_ptr error;
  auto ran = run_on_sized_thread("printers", kListingStackBytes, [&] {
    try {
      names = list_destinations(*cups);
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
  if (!ran) return failure(kEnumerationFailed);
  return names;
}

}  // namespace tavelin
