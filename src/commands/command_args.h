#pragma once

#include <cstdint>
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
  Result<std::vector<std::string>> texts(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  // A JSON object, for arguments that carry fields of their own.
  Result<const Json*> map(std::string_view key) const;
  // The value under `key`, null when the key is absent.
  Result<Json> optional_value(std::string_view key) const;

  // The rejection text for `key` with the reader's reason, for callers that read nested fields.
  std::string rejection(std::string_view key, std::string_view reason) const;

 private:
  Result<const Json*> value(std::string_view key) const;
  Result<const Json*> lookup(std::string_view key, bool required) const;
  // A JSON array of booleans or of strings.
  template <class Element>
  Result<std::vector<Element>> sequence(std::string_view key, std::string_view element_kind) const;

  std::string_view command_;
  const InvokePayload& payload_;
};

}  // namespace tavelin
