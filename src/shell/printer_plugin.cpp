/*
 * Runs the print-engine installation at start-up and ends the program when it fails.
 */
#include "shell/printer_plugin.h"

#include <cstdio>

#include "os/engine_location.h"
#include "os/fatal.h"

namespace tavelin {

void install_printer_plugin(const std::filesystem::path& executable) {
  auto installed = install_print_engine_file(executable);
  if (installed) return;
  // The detailed reason goes to standard error first, because the fatal message carries none.
  std::fprintf(stderr, "[Printer] %s\n", installed.error().c_str());
  fatal("Gagal");
}

}  // namespace tavelin
