// The print engine used on Linux: prints one PDF file on one CUPS queue and tells the outcome by
// its exit code. It takes the command line the program gives the engine on every platform.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/cups_job.h"
#include "engine/pdf_check.h"
#include "engine/time_limit.h"

using namespace tavelin;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto request = engine::parse_command_line(args);
  if (!request) {
    std::fprintf(stderr, "[sm] %s\n", request.error().c_str());
    return engine::kUsage;
  }
  if (auto readable = engine::check_pdf(request->file); !readable) {
    std::fprintf(stderr, "[sm] %s\n", readable.error().c_str());
    return engine::kBadDocument;
  }
  return engine::print_with_cups(request->printer, request->file,
                                 engine::time_limit_from_environment());
}
