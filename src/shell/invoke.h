#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/json_text.h"

namespace tavelin {

// A page's arguments as sent: one JSON value, or raw bytes.
using InvokeBytes = std::vector<std::uint8_t>;
using InvokePayload = std::variant<Json, InvokeBytes>;

// The one answer to a page's command: resolved or rejected with a value in JSON text. The first
// answer is sent; any later one is dropped.
class InvokeReply {
 public:
  using Sender = std::function<void(bool ok, std::string json_text)>;
  explicit InvokeReply(Sender sender) : sender_(std::move(sender)) {}

  void resolve(const Json& value) { send(true, dump_compact(value)); }
  // A value already written as JSON text, sent as it stands (keeps its keys' order).
  void resolve_json_text(std::string json_text) { send(true, std::move(json_text)); }
  void reject(const Json& value) { send(false, dump_compact(value)); }
  bool answered() const { return answered_; }

 private:
  void send(bool ok, std::string json_text) {
    if (answered_) return;
    answered_ = true;
    sender_(ok, std::move(json_text));
  }

  Sender sender_;
  bool answered_ = false;
};

// The shell's rejection of a command name that no handler knows.
inline std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace tavelin
