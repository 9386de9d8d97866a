#include "engine/cups_job.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace tavelin::engine {
namespace {

// A raw job often ends within milliseconds, a real one takes minutes: ask often at first, then
// less and less.
constexpr auto kFirstPoll = std::chrono::milliseconds(10);
constexpr auto kLongestPoll = std::chrono::milliseconds(250);

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

void report(const std::string& line) { std::fprintf(stderr, "[sm] %s\n", line.c_str()); }

// Never asks for a password: there is nobody to answer, and nothing may read standard input.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string printer_uri(const std::string& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", printer.c_str());
  return uri;
}

// One request about the printer, or about one of its jobs when `job_id` is set, asking for a
// single enum attribute. Gives the response (its status tells whether it succeeded).
Ipp ask(http_t* http, ipp_op_t operation, const std::string& printer, int job_id,
        const char* attribute) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               printer_uri(printer).c_str());
  if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               attribute);
  return Ipp(cupsDoRequest(http, request, "/"));
}

std::optional<int> enum_attribute(http_t* http, ipp_op_t operation, const std::string& printer,
                                  int job_id, const char* attribute) {
  Ipp response = ask(http, operation, printer, job_id, attribute);
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
  ipp_attribute_t* found = ippFindAttribute(response.get(), attribute, IPP_TAG_ENUM);
  if (found == nullptr) return std::nullopt;
  return ippGetInteger(found, 0);
}

void cancel(http_t* http, const std::string& printer, int job_id) {
  if (cupsCancelJob2(http, printer.c_str(), job_id, 0) != IPP_STATUS_OK) {
    report("could not cancel job " + std::to_string(job_id) + ": " + cupsLastErrorString());
  }
}

// What a job's state and its printer's state mean for the engine; nothing while it goes on.
std::optional<ExitCode> judge(int job_state, std::optional<int> printer_state) {
  switch (job_state) {
    case IPP_JSTATE_COMPLETED:
      return kPrinted;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
    case IPP_JSTATE_HELD:
    case IPP_JSTATE_STOPPED:
      return kJobFailed;
    default:
      break;
  }
  if (printer_state == IPP_PSTATE_STOPPED) return kJobFailed;
  return std::nullopt;
}

const char* job_state_name(int state) {
  switch (state) {
    case IPP_JSTATE_CANCELED: return "was cancelled";
    case IPP_JSTATE_ABORTED: return "was aborted";
    case IPP_JSTATE_HELD: return "is held";
    case IPP_JSTATE_STOPPED: return "is stopped";
    default: return "cannot go on: the printer is stopped";
  }
}

ExitCode follow_job(http_t* http, const std::string& printer, int job_id,
                    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (auto poll = kFirstPoll;; poll = std::min(poll + kFirstPoll, kLongestPoll)) {
    auto job_state = enum_attribute(http, IPP_OP_GET_JOB_ATTRIBUTES, printer, job_id, "job-state");
    if (!job_state) {
      report("lost track of job " + std::to_string(job_id) + ": " + cupsLastErrorString());
      return kJobFailed;
    }
    auto printer_state =
        enum_attribute(http, IPP_OP_GET_PRINTER_ATTRIBUTES, printer, 0, "printer-state");
    if (auto outcome = judge(*job_state, printer_state)) {
      if (*outcome == kPrinted) return kPrinted;
      report("job " + std::to_string(job_id) + " " + job_state_name(*job_state));
      if (*job_state != IPP_JSTATE_CANCELED && *job_state != IPP_JSTATE_ABORTED) {
        cancel(http, printer, job_id);
      }
      return *outcome;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      report("job " + std::to_string(job_id) + " did not end in time; cancelling it");
      cancel(http, printer, job_id);
      return kTimedOut;
    }
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace

ExitCode print_with_cups(const std::string& printer, const std::string& file,
                         std::chrono::milliseconds limit) {
  // No queue's name holds these; in a name they would make the request address something else.
  if (printer.find_first_of("/#?") != std::string::npos) {
    report("no printer \"" + printer + "\": not a queue name");
    return kNotSubmitted;
  }
  cupsSetPasswordCB2(no_password, nullptr);
  Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                         nullptr));
  if (!http) {
    report(std::string("cannot reach the print system at ") + cupsServer());
    return kNotSubmitted;
  }
  if (!enum_attribute(http.get(), IPP_OP_GET_PRINTER_ATTRIBUTES, printer, 0, "printer-state")) {
    report("no printer \"" + printer + "\": " + cupsLastErrorString());
    return kNotSubmitted;
  }

  const cups_option_t format{const_cast<char*>("document-format"),
                             const_cast<char*>(CUPS_FORMAT_PDF)};
  const auto title = std::filesystem::path(file).filename().string();
  const int job_id = cupsPrintFile2(http.get(), printer.c_str(), file.c_str(), title.c_str(), 1,
                                    const_cast<cups_option_t*>(&format));
  if (job_id == 0) {
    report("the job was refused: " + std::string(cupsLastErrorString()));
    return kNotSubmitted;
  }
  return follow_job(http.get(), printer, job_id, limit);
}

}  // namespace tavelin::engine
