// The print engine used on Linux: prints one PDF file on one CUPS queue and tells the outcome by
// its exit code. It takes the command line the program gives the engine on every platform.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/cups_job.h"
#include "engine/pdf_check.h"
#include "os/paths.h"

using namespace tavelin;

namespace {

constexpr auto kDefaultLimit = std::chrono::seconds(300);

// The time limit for the job, settable (in whole seconds) so that tests need not wait long.
std::chrono::milliseconds job_time_limit() {
  auto text = env_var("TAVELIN_ENGINE_TIMEOUT_SECONDS");
  if (!text) return kDefaultLimit;
  char* end = nullptr;
  const long seconds = std::strtol(text->c_str(), &end, 10);
  if (*end != '\0' || seconds <= 0) return kDefaultLimit;
  return std::chrono::seconds(seconds);
}

}  // namespace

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
  return engine::print_with_cups(request->printer, request->file, job_time_limit());
}
