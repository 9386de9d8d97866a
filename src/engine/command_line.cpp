#include "engine/command_line.h"

namespace tavelin::engine {

std::expected<PrintRequest, std::string> parse_command_line(const std::vector<std::string>& args) {
  if (args.size() != 5 || args[0] != "-print-to" || args[2] != "-print-settings" ||
      args[3] != "{}") {
    return std::unexpected<std::string>(
        "usage: sm.exe -print-to <printer> -print-settings {} <file>");
  }
  if (args[1].empty()) return std::unexpected<std::string>("the printer name is empty");
  if (args[4].empty()) return std::unexpected<std::string>("the file name is empty");
  return PrintRequest{args[1], args[4]};
}

}  // namespace tavelin::engine
