#pragma once

#include <cups/cups.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

namespace tavelin::engine {

using Deadline = std::chrono::steady_clock::time_point;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// One connection to the print system the environment names (CUPS_SERVER, else the local one).
// Every exchange on it, the connection itself included, gives up once `deadline` has passed:
// a scheduler that takes the connection and never answers must not hold the engine longer than
// its time limit.
class CupsConnection {
 public:
  explicit CupsConnection(Deadline deadline) : deadline_(deadline) {}
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;

  // Connects; false when no connection could be made before the deadline.
  bool open();

  // Whether an exchange gave up because the deadline passed (rather than failing otherwise).
  bool timed_out() const { return timed_out_; }

  // Asks for `attributes` of the queue `printer`, or of its job `job_id` when that is set.
  // Gives the answer, or nothing when there was none or it reports an error (cupsLastError()
  // tells which).
  Ipp ask(ipp_op_t operation, const std::string& printer, int job_id,
          std::initializer_list<const char*> attributes);

  // Submits `file` as a PDF job named `title` to the queue `printer`. Gives the job's id, or 0
  // when it was refused or not answered (cupsLastError() tells which).
  int submit(const std::string& printer, const std::string& file, const std::string& title);

 private:
  struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
  };

  bool arm();  // bounds the next exchange by the deadline; false when it has passed
  static int keep_waiting(http_t* http, void* self);

  Deadline deadline_;
  std::unique_ptr<http_t, HttpClose> http_;
  bool timed_out_ = false;
};

}  // namespace tavelin::engine
