#include "engine/cups_job.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/cups_connection.h"

namespace tavelin::engine {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

void report(const std::string& line) { std::fprintf(stderr, "[sm] %s\n", line.c_str()); }

// Never asks for a password: there is nobody to answer, and nothing may read standard input.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string seconds_text(std::chrono::milliseconds span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count()) + " s";
}

std::string no_answer(std::chrono::milliseconds limit) {
  return std::string("the print system at ") + cupsServer() + " did not answer within " +
         seconds_text(limit);
}

// How long to wait before asking about the job again. A raw job often ends within tens of
// milliseconds and a real one takes minutes: ask every 10 ms at first, then less and less
// often, at most twice a second, so that a long wait does not keep the scheduler busy.
std::chrono::milliseconds poll_interval(SteadyClock::duration waited) {
  const auto tenth = std::chrono::duration_cast<std::chrono::milliseconds>(waited / 10);
  return std::clamp<std::chrono::milliseconds>(tenth, 10ms, 500ms);
}

// A job as the print system describes it: its state and the reasons it gives.
struct JobStatus {
  int state = 0;
  std::string reasons;  // comma-separated keywords

  std::string reasons_text() const {
    return reasons.empty() || reasons == "none" ? "" : " (" + reasons + ")";
  }
};

JobStatus read_status(ipp_t* response) {
  JobStatus status;
  if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
    status.state = ippGetInteger(state, 0);
  }
  if (ipp_attribute_t* reasons = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
    char text[1024];
    ippAttributeString(reasons, text, sizeof text);
    status.reasons = text;
  }
  return status;
}

// Only to say so: a job on a stopped queue shows nothing of it in its own state.
bool queue_stopped(CupsConnection& cups, const std::string& printer) {
  Ipp response = cups.ask(IPP_OP_GET_PRINTER_ATTRIBUTES, printer, 0, {"printer-state"});
  if (!response) return false;
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  return state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
}

// The line for a job that is still waiting when the engine stops following it.
std::string still_waiting(CupsConnection& cups, const std::string& printer,
                          const std::string& job, const JobStatus& status,
                          std::chrono::milliseconds limit) {
  const bool says_stopped = status.reasons.find("printer-stopped") != std::string::npos;
  return job + " is still " + ippEnumString("job-state", status.state) + status.reasons_text() +
         (!says_stopped && queue_stopped(cups, printer) ? " on a stopped queue" : "") +
         " after " + seconds_text(limit) +
         "; it stays queued for the print system to print when it can";
}

// Follows the job until it ends or the deadline comes, and never cancels it: a job still waiting
// then (a printer that is off, a stopped queue, a slow printer) stays with the print system,
// which prints it when it can. A question about the job that goes unanswered is asked again at
// the next poll. The polls stop a little before the deadline, so that the closing question about
// the queue is answered within it.
ExitCode follow_job(CupsConnection& cups, const std::string& printer, int job_id,
                    Deadline deadline, std::chrono::milliseconds limit) {
  const std::string job = "job " + printer + "-" + std::to_string(job_id);
  const auto started = SteadyClock::now();
  const Deadline polls_end = deadline - std::min<SteadyClock::duration>(limit / 10, 1s);
  std::optional<JobStatus> last_seen;
  std::string failure;
  for (;;) {
    if (Ipp response = cups.ask(IPP_OP_GET_JOB_ATTRIBUTES, printer, job_id,
                                {"job-state", "job-state-reasons"})) {
      last_seen = read_status(response.get());
    } else {
      failure = cups.timed_out() ? no_answer(limit) : cupsLastErrorString();
    }
    if (last_seen && last_seen->state == IPP_JSTATE_COMPLETED) return kPrinted;
    if (last_seen && (last_seen->state == IPP_JSTATE_ABORTED ||
                      last_seen->state == IPP_JSTATE_CANCELED)) {
      report(job + (last_seen->state == IPP_JSTATE_ABORTED ? " was aborted" : " was cancelled") +
             " by the print system" + last_seen->reasons_text());
      return kJobFailed;
    }
    const auto now = SteadyClock::now();
    if (now >= polls_end) break;
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(poll_interval(now - started),
                                                                polls_end - now));
  }
  report(last_seen ? still_waiting(cups, printer, job, *last_seen, limit)
                   : job + " was submitted, but its state cannot be read (" + failure +
                         "); it is left to the print system");
  return kPrinted;
}

}  // namespace

ExitCode print_with_cups(const std::string& printer, const std::string& file,
                         std::chrono::milliseconds limit) {
  const Deadline deadline = SteadyClock::now() + limit;
  // No queue's name holds these; in a name they would make the request address something else.
  if (printer.find_first_of("/#?") != std::string::npos) {
    report("no printer \"" + printer + "\": not a queue name");
    return kNotSubmitted;
  }
  cupsSetPasswordCB2(no_password, nullptr);
  CupsConnection cups(deadline);
  if (!cups.open()) {
    report(cups.timed_out() ? no_answer(limit)
                            : std::string("cannot reach the print system at ") + cupsServer());
    return kNotSubmitted;
  }
  if (!cups.ask(IPP_OP_GET_PRINTER_ATTRIBUTES, printer, 0, {"printer-state"})) {
    report(cups.timed_out() ? no_answer(limit)
                            : "no printer \"" + printer + "\": " + cupsLastErrorString());
    return kNotSubmitted;
  }

  const int job_id = cups.submit(printer, file, std::filesystem::path(file).filename().string());
  if (job_id == 0) {
    report(cups.timed_out() ? no_answer(limit)
                            : "the job was refused: " + std::string(cupsLastErrorString()));
    return kNotSubmitted;
  }
  return follow_job(cups, printer, job_id, deadline, limit);
}

}  // namespace tavelin::engine
