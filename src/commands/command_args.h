#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"
#include "shell/invoke.h"

namespace tavelin {

// Reads the arguments of one command from a page's payload. A failure is the whole rejection
// text: "invalid args `<key>` for command `<command>`: <reason>", in the JSON reader's words.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const InvokePayload& payload)
      : command_(command), payload_(payload) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::vector<bool>> flags(std::string_view key) const;

 private:
  Result<const Json*> value(std::string_view key) const;
  std::string rejection(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const InvokePayload& payload_;
};

}  // namespace tavelin
