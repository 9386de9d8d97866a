#pragma once

#include <cups/cups.h>

#include "os/result.h"
#include "os/shared_library.h"

namespace tavelin {

// The few functions of libcups that listing printers uses, loaded from the library only while
// an object of this type lives. A program that is only waiting then maps none of libcups, nor of
// what it pulls in (TLS, Kerberos, DNS-SD); printing itself is the print engine's, a program of
// its own. One object at a time in a process; POSIX only.
class CupsLibrary {
 public:
  // Loads libcups and finds the functions; the loader's text when either fails.
  static Result<CupsLibrary> load();

  CupsLibrary(CupsLibrary&& other) noexcept;
  CupsLibrary& operator=(CupsLibrary&&) = delete;
  ~CupsLibrary();

  // A connection of its own to the scheduler the environment names (httpConnect2 to cupsServer
  // on ippPort with cupsEncryption, blocking, 30 s to connect); null when there is none.
  http_t* connect_to_scheduler();

  decltype(&::httpClose) close = nullptr;
  decltype(&::cupsGetDests2) get_destinations = nullptr;
  decltype(&::cupsFreeDests) free_destinations = nullptr;
  decltype(&::cupsLastError) last_error = nullptr;

 private:
  CupsLibrary(SharedLibrary library, bool unloads) : library_(std::move(library)), unloads_(unloads) {}
  Status find_functions();

  decltype(&::cupsServer) server_ = nullptr;
  decltype(&::ippPort) port_ = nullptr;
  decltype(&::cupsEncryption) encryption_ = nullptr;
  decltype(&::httpConnect2) connect_ = nullptr;
  SharedLibrary library_;
  bool unloads_ = false;    // this load maps libcups and its release unmaps it again
  bool connected_ = false;  // libcups has initialised GnuTLS for this load
};

}  // namespace tavelin
