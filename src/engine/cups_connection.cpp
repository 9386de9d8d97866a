#include "engine/cups_connection.h"

#include <vector>

namespace tavelin::engine {
namespace {

// How long the library waits for data before it asks whether to go on waiting: short, so that
// the deadline is kept closely, and long enough that an answering scheduler never meets it.
constexpr double kWaitSliceSeconds = 0.1;

std::string printer_uri(const std::string& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", printer.c_str());
  return uri;
}

}  // namespace

bool CupsConnection::open() {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
  if (left <= 0) {
    timed_out_ = true;
    return false;
  }
  http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           static_cast<int>(left), nullptr));
  if (!http_) {
    timed_out_ = steady_clock::now() >= deadline_;
    return false;
  }
  httpSetTimeout(http_.get(), kWaitSliceSeconds, keep_waiting, this);
  return true;
}

int CupsConnection::keep_waiting(http_t*, void* self) {
  auto* connection = static_cast<CupsConnection*>(self);
  if (std::chrono::steady_clock::now() < connection->deadline_) return 1;
  connection->timed_out_ = true;
  return 0;
}

Ipp CupsConnection::ask(ipp_op_t operation, const std::string& printer, int job_id,
                        std::initializer_list<const char*> attributes) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               printer_uri(printer).c_str());
  if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  const std::vector<const char*> names(attributes);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(names.size()), nullptr, names.data());
  Ipp response(cupsDoRequest(http_.get(), request, "/"));
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return nullptr;
  return response;
}

}  // namespace tavelin::engine
