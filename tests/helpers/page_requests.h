#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "fakes/fake_shell.h"
#include "helpers/shell_fixture.h"
#include "pages/event_subscriptions.h"
#include "pages/page_router.h"

namespace tavelin::testing {

// One answer to a page's request, as the transport would send it.
struct PageAnswer {
  bool ok = false;
  std::string json;

  bool operator==(const PageAnswer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PageAnswer& answer) {
  return out << (answer.ok ? "ok " : "rejected ") << answer.json;
}

inline PageAnswer resolved(const Json& value) { return {true, dump_compact(value)}; }
inline PageAnswer rejected(const std::string& text) { return {false, dump_compact(Json(text))}; }

// A router over the fake shell with the program's real command handler. The access check asks
// `grants` when a test sets it and allows every module command otherwise; it records each call.
class PageRouterTest : public ShellTest {
 protected:
  // Every answer the request got; a correct router gives exactly one.
  std::vector<PageAnswer> answers(std::string_view label, std::string_view command,
                                  const InvokePayload& args) {
    std::vector<PageAnswer> got;
    router_.handle(label, command, args, InvokeReply([&](bool ok, std::string json) {
                     got.push_back({ok, std::move(json)});
                   }));
    return got;
  }

  // The one answer; a failure when there were none or several.
  PageAnswer answer(std::string_view label, std::string_view command, const InvokePayload& args) {
    auto got = answers(label, command, args);
    if (got.size() != 1) {
      ADD_FAILURE() << command << " from " << label << " got " << got.size() << " answers";
      return {};
    }
    return got.front();
  }

  std::function<Status(std::string_view label, std::string_view command)> grants;
  std::vector<std::pair<std::string, std::string>> checked;  // (label, command) asked about
  std::mutex checked_mutex;
  EventSubscriptions subscriptions_;
  PageRouter router_{shell_, dispatch_invoke,
                     [this](std::string_view label, std::string_view command) -> Status {
                       std::lock_guard lock(checked_mutex);
                       checked.emplace_back(label, command);
                       return grants ? grants(label, command) : Status{};
                     },
                     subscriptions_};
};

}  // namespace tavelin::testing
