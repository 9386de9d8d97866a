/*
 * Turns the engine's arguments into a print request by checking fixed words at fixed positions;
 * any failure carries the message to report, which is the usage text when the shape is wrong.
 */
#include "engine/command_line.h"

#include "engine/time_limit.h"

namespace tavelin::engine {
namespace {

// The default limit shown is read from kDefaultTimeLimit, so the text follows any change to it.
std::string usage() {
  return "usage: sm.exe -print-to <printer> -print-settings {} <file>\n"
         "  Prints a PDF on a CUPS queue and waits up to TAVELIN_ENGINE_TIMEOUT_SECONDS (default " +
         std::to_string(kDefaultTimeLimit.count()) +
         ") for the job to end; a job still queued then stays queued, and prints later.\n"
         "  Exit codes: 0 printed or left queued, 1 usage, 2 not a readable PDF, 3 unknown\n"
         "  printer, print system unreachable or not answering, or job refused, 4 job aborted or\n"
         "  cancelled by the print system.";
}

}  // namespace

std::expected<PrintRequest, std::string> parse_command_line(const std::vector<std::string>& args) {
  // Example: "-print-to office -print-settings {} a.pdf" gives printer "office" and file "a.pdf".
  if (args.size() != 5 || args[0] != "-print-to" || args[2] != "-print-settings" ||
      args[3] != "{}") {
    return std::unexpected<std::string>(usage());
  }
  if (args[1].empty()) return std::unexpected<std::string>("the printer name is empty");
  if (args[4].empty()) return std::unexpected<std::string>("the file name is empty");
  return PrintRequest{args[1], args[4]};
}

}  // namespace tavelin::engine
