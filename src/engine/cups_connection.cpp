#include "engine/cups_connection.h"

#include <algorithm>
#include <vector>

namespace tavelin::engine {
namespace {

// How long the library waits for the scheduler's go-ahead ("100 Continue") to a request.
constexpr std::chrono::seconds kGoAheadWait{1};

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
  return true;
}

// The library's waits are given all the time that is left, not short slices: asked every
// moment whether to go on, it fails now and then on a busy machine while the scheduler is still
// answering. Before it waits for an answer, each request waits up to a second of its own for the
// scheduler's go-ahead; that second is taken off, so that a mute scheduler is given up at the
// deadline.
bool CupsConnection::arm() {
  using namespace std::chrono;
  const duration<double> left = deadline_ - steady_clock::now();
  if (left.count() <= 0) {
    timed_out_ = true;
    return false;
  }
  const duration<double> go_ahead = std::min<duration<double>>(kGoAheadWait, left / 2);
  httpSetTimeout(http_.get(), (left - go_ahead).count(), keep_waiting, this);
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
  if (!arm()) return nullptr;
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

int CupsConnection::submit(const std::string& printer, const std::string& file,
                           const std::string& title) {
  if (!arm()) return 0;
  const cups_option_t format{const_cast<char*>("document-format"),
                             const_cast<char*>(CUPS_FORMAT_PDF)};
  return cupsPrintFile2(http_.get(), printer.c_str(), file.c_str(), title.c_str(), 1,
                        const_cast<cups_option_t*>(&format));
}

}  // namespace tavelin::engine
