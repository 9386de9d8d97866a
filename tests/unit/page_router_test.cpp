// The program's side of the page channel: which handler each request name reaches, the access
// check in front of the modules, and the one answer every request gets, whatever it carries.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <thread>

#include "helpers/page_requests.h"

namespace tavelin::testing {
namespace {

// One row of the parameterized table: a display name, the request name, its arguments and the
// single answer expected.
struct RoutingCase {
  std::string name;
  std::string command;
  InvokePayload args;
  PageAnswer expected;
};

// Lets gtest print a case by its name instead of by its bytes.
std::ostream& operator<<(std::ostream& out, const RoutingCase& c) { return out << c.name; }

// The not-found text repeats the request name word for word, even a 100000-character one or an
// empty one.
std::string not_found(const std::string& command) { return "Command " + command + " not found"; }

// Bare names are matched exactly, case included. A "plugin:" name needs exactly one module and one
// command around a single bar, both matched with their case. Arguments of the wrong shape are
// rejected with the key and command named before the reader's own words. "scale_factor" shows that
// a name can have no handler. An unknown unlisten id, an emit without payload and a one-mebibyte
// payload all resolve null.
std::vector<RoutingCase> routing_cases() {
  const Json any_target{{"kind", "Any"}};
  return {
      // Bare names go to the program's command handler, by their exact spelling.
      {"bare command", "list_resources", Json::object(), resolved(Json::array())},
      {"bare command in another case", "List_resources", Json::object(),
       rejected(not_found("List_resources"))},
      {"unknown bare command", "print_everything", Json::object(),
       rejected(not_found("print_everything"))},
      {"empty name", "", Json::object(), rejected(not_found(""))},
      {"prefix in another case is a bare name", "Plugin:window|show", Json{{"label", "main"}},
       rejected(not_found("Plugin:window|show"))},
      {"huge unknown name", std::string(100000, 'x'), Json::object(),
       rejected(not_found(std::string(100000, 'x')))},
      // Module names that are malformed or unknown reach no module.
      {"no bar", "plugin:window", Json::object(), rejected(not_found("plugin:window"))},
      {"empty module", "plugin:|show", Json::object(), rejected(not_found("plugin:|show"))},
      {"empty command", "plugin:window|", Json::object(), rejected(not_found("plugin:window|"))},
      {"only the prefix", "plugin:", Json::object(), rejected(not_found("plugin:"))},
      {"unknown module", "plugin:store|get", Json::object(), rejected(not_found("plugin:store|get"))},
      {"module in another case", "plugin:Window|show", Json{{"label", "main"}},
       rejected(not_found("plugin:Window|show"))},
      {"command in another case", "plugin:window|Show", Json{{"label", "main"}},
       rejected(not_found("plugin:window|Show"))},
      {"a second bar", "plugin:window|show|x", Json{{"label", "main"}},
       rejected(not_found("plugin:window|show|x"))},
      {"granted but not implemented", "plugin:window|scale_factor", Json::object(),
       rejected(not_found("plugin:window|scale_factor"))},
      // Arguments of the wrong shape are refused with the reader's words.
      {"join without paths", "plugin:path|join", Json::object(),
       rejected("invalid args `paths` for command `join`: command join missing required key paths")},
      {"join of a text", "plugin:path|join", Json{{"paths", "a"}},
       rejected("invalid args `paths` for command `join`: invalid type: string \"a\", expected a "
                "sequence")},
      {"join of a number", "plugin:path|join", Json{{"paths", Json::array({"a", 1})}},
       rejected("invalid args `paths` for command `join`: invalid type: integer `1`, expected a "
                "string")},
      {"arguments as an array", "plugin:path|join", Json::array({"a"}),
       rejected("invalid args `paths` for command `join`: command join missing required key paths")},
      {"arguments as bytes", "plugin:path|join", InvokeBytes{1, 2, 3},
       rejected("invalid args `paths` for command `join`: command join expected a value for key "
                "paths but the IPC call used a bytes payload")},
      {"another directory", "plugin:path|resolve_directory", Json{{"directory", "Home"}},
       rejected("invalid args `directory` for command `resolve_directory`: unknown variant "
                "`Home`, expected `Resource`")},
      {"directory in another case", "plugin:path|resolve_directory", Json{{"directory", "resource"}},
       rejected("invalid args `directory` for command `resolve_directory`: unknown variant "
                "`resource`, expected `Resource`")},
      {"title as a number", "plugin:window|set_title", Json{{"label", "main"}, {"value", 5}},
       rejected("invalid args `value` for command `set_title`: invalid type: integer `5`, "
                "expected a string")},
      {"show without a label", "plugin:window|show", Json::object(),
       rejected("invalid args `label` for command `show`: command show missing required key "
                "label")},
      {"show of an unknown window", "plugin:window|set_focus", Json{{"label", "ghost"}},
       rejected("window not found: ghost")},
      {"listen to an empty name", "plugin:event|listen", Json{{"event", ""}, {"target", any_target}},
       rejected("invalid args `event` for command `listen`: event names must not be empty and may "
                "hold only letters, digits, `-`, `/`, `:` and `_`")},
      {"listen to a name with a space", "plugin:event|listen",
       Json{{"event", "a b"}, {"target", any_target}},
       rejected("invalid args `event` for command `listen`: event names must not be empty and may "
                "hold only letters, digits, `-`, `/`, `:` and `_`")},
      {"listen without a target", "plugin:event|listen", Json{{"event", "x"}},
       rejected("invalid args `target` for command `listen`: command listen missing required key "
                "target")},
      {"listen to a target text", "plugin:event|listen", Json{{"event", "x"}, {"target", "Any"}},
       rejected("invalid args `target` for command `listen`: invalid type: string \"Any\", "
                "expected a map")},
      {"listen to a narrower target", "plugin:event|listen",
       Json{{"event", "x"}, {"target", {{"kind", "Window"}, {"label", "main"}}}},
       rejected("invalid args `target` for command `listen`: unknown variant `Window`, expected "
                "`Any`")},
      {"listen to a target without kind", "plugin:event|listen",
       Json{{"event", "x"}, {"target", Json::object()}},
       rejected("invalid args `target` for command `listen`: missing field `kind`")},
      {"unlisten of a negative number", "plugin:event|unlisten",
       Json{{"event", "x"}, {"eventId", -1}},
       rejected("invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, "
                "expected u32")},
      {"unlisten of a number too large", "plugin:event|unlisten",
       Json{{"event", "x"}, {"eventId", 4294967296}},
       rejected("invalid args `eventId` for command `unlisten`: invalid value: integer "
                "`4294967296`, expected u32")},
      {"unlisten of a fraction", "plugin:event|unlisten", Json{{"event", "x"}, {"eventId", 1.5}},
       rejected("invalid args `eventId` for command `unlisten`: invalid type: floating point "
                "`1.5`, expected u32")},
      {"unlisten of a text", "plugin:event|unlisten", Json{{"event", "x"}, {"eventId", "1"}},
       rejected("invalid args `eventId` for command `unlisten`: invalid type: string \"1\", "
                "expected u32")},
      {"unlisten of an unknown subscription", "plugin:event|unlisten",
       Json{{"event", "x"}, {"eventId", 4294967295u}}, resolved(nullptr)},
      {"emit without payload", "plugin:event|emit", Json{{"event", "x"}}, resolved(nullptr)},
      {"emit of a huge payload", "plugin:event|emit",
       Json{{"event", "x"}, {"payload", std::string(1 << 20, 'p')}}, resolved(nullptr)},
      {"create without options", "plugin:webview|create_webview_window", Json::object(),
       rejected("invalid args `options` for command `create_webview_window`: command "
                "create_webview_window missing required key options")},
  };
}

// Combines the router fixture with gtest's parameter access, so each table row runs on a fresh
// fixture.
class RoutingTable : public PageRouterTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTable, AnswersOnceWithTheExpectedValue) {
  const auto& c = GetParam();
  // answers collects every reply, so the comparison also catches a request answered twice or
  // never.
  EXPECT_EQ(answers("main", c.command, c.args), std::vector<PageAnswer>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(Requests, RoutingTable, ::testing::ValuesIn(routing_cases()),
                         [](const auto& info) {
                           // gtest test names allow only letters, digits and underscores, so every
                           // other character becomes '_'. For example, "bare command" becomes
                           // "bare_command". The cast to unsigned char keeps std::isalnum defined
                           // for bytes above 127.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Only "main" may show windows and only "settings" may switch start with login, as the grant
// table has it; the stand-in check here refuses the rest with the table's text.
Status main_shows_settings_switches(std::string_view label, std::string_view command) {
  // Exactly two (label, name) pairs pass. Every other pair fails with the refusal text that the
  // tests below expect word for word.
  const bool granted = (label == "main" && command == "plugin:window|show") ||
                       (label == "settings" && command == "plugin:autostart|enable");
  if (granted) return {};
  return failure("Command " + std::string(command) + " not allowed by ACL");
}

// Refused requests reach nothing: no window call is logged and start with login stays off. The
// same two commands then succeed when the granted label sends them.
TEST_F(PageRouterTest, ARefusedCommandGetsTheCheckTextAndReachesNoModule) {
  grants = main_shows_settings_switches;
  shell_.windows["settings"];

  EXPECT_EQ(answer("settings", "plugin:window|show", Json{{"label", "settings"}}),
            rejected("Command plugin:window|show not allowed by ACL"));
  EXPECT_EQ(answer("main", "plugin:autostart|enable", Json::object()),
            rejected("Command plugin:autostart|enable not allowed by ACL"));
  EXPECT_TRUE(shell_.calls_of("window").empty());
  EXPECT_EQ(shell_.autostart().is_enabled(), false);

  EXPECT_EQ(answer("main", "plugin:window|show", Json{{"label", "settings"}}), resolved(nullptr));
  EXPECT_EQ(answer("settings", "plugin:autostart|enable", Json::object()), resolved(nullptr));
  EXPECT_EQ(shell_.autostart().is_enabled(), true);
}

// The fixture records each call to the check in `checked`. The bare name never reaches the check.
// Each "plugin:" name does, malformed ones included, paired with the caller's label and kept in
// request order.
TEST_F(PageRouterTest, TheCheckSeesEveryModuleNameWithTheCallersLabelAndNoBareName) {
  grants = main_shows_settings_switches;
  answer("main", "list_resources", Json::object());
  answer("settings", "plugin:window|Show", Json::object());
  answer("main", "plugin:window", Json::object());
  answer("main", "plugin:", Json::object());

  const std::vector<std::pair<std::string, std::string>> expected{
      {"settings", "plugin:window|Show"}, {"main", "plugin:window"}, {"main", "plugin:"}};
  EXPECT_EQ(checked, expected);
}

// With a check installed, malformed module names get the access refusal, not the not-found answer
// the routing table gives them without one.
TEST_F(PageRouterTest, MalformedNamesAreRefusedByTheCheckBeforeAnythingElse) {
  grants = main_shows_settings_switches;
  for (const std::string name : {"plugin:window", "plugin:|show", "plugin:window|", "plugin:"}) {
    EXPECT_EQ(answer("main", name, Json::object()),
              rejected("Command " + name + " not allowed by ACL"));
  }
}

// A command handler that breaks its promise still leaves the page with one answer.
TEST_F(PageRouterTest, AHandlerThatThrowsOrStaysSilentStillGivesOneAnswer) {
  // Each case builds its own router around the same subscriptions and an allow-all check, so only
  // the handler differs between runs.
  EventSubscriptions subscriptions;
  const auto allow_all = [](std::string_view, std::string_view) -> Status { return {}; };
  // A thrown std::exception becomes "command run failed: " followed by its message. A thrown
  // non-exception, and a handler that returns true without replying, both give the bare text. A
  // reply followed by a throw keeps the first answer. A null handler makes the bare name not
  // found.
  struct Case {
    AppBuilder::CommandHandler handler;
    PageAnswer expected;
  } cases[] = {
      {[](Shell&, std::string_view, const InvokePayload&, InvokeReply&) -> bool {
         throw std::runtime_error("boom");
       },
       rejected("command run failed: boom")},
      {[](Shell&, std::string_view, const InvokePayload&, InvokeReply&) -> bool { throw 42; },
       rejected("command run failed")},
      {[](Shell&, std::string_view, const InvokePayload&, InvokeReply&) { return true; },
       rejected("command run failed")},
      {[](Shell&, std::string_view, const InvokePayload&, InvokeReply& reply) {
         reply.resolve(1);
         throw std::runtime_error("after the answer");
         return true;
       },
       resolved(1)},
      {nullptr, rejected(not_found("run"))},
  };
  for (auto& c : cases) {
    PageRouter router(shell_, c.handler, allow_all, subscriptions);
    std::vector<PageAnswer> got;
    router.handle("main", "run", Json::object(), InvokeReply([&](bool ok, std::string json) {
                    got.push_back({ok, std::move(json)});
                  }));
    EXPECT_EQ(got, std::vector<PageAnswer>{c.expected});
  }
}

TEST_F(PageRouterTest, AMissingAccessCheckRefusesEveryModuleCommand) {
  EventSubscriptions subscriptions;
  // The router gets no access check at all.
  PageRouter router(shell_, dispatch_invoke, nullptr, subscriptions);
  std::vector<PageAnswer> got;
  router.handle("main", "plugin:window|get_all_windows", Json::object(),
                InvokeReply([&](bool ok, std::string json) { got.push_back({ok, json}); }));
  // Only the count and the failure are checked, so the refusal text is not pinned here.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got.front().ok);
}

// Eight threads each send 200 listens, 1600 requests in all. Each must succeed with a distinct id
// text, and "tick" must end with 1600 targets, so no id or insertion is lost under concurrent
// calls.
TEST_F(PageRouterTest, RequestsFromManyThreadsAtOnceEachGetTheirOwnSubscription) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 200;
  std::vector<std::vector<PageAnswer>> got(kThreads);
  {
    // The jthreads join when this block closes, so every vector in got is complete before it is
    // read below.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          auto one = answers("main", "plugin:event|listen",
                             Json{{"event", "tick"}, {"target", {{"kind", "Any"}}}});
          got[t].insert(got[t].end(), one.begin(), one.end());
        }
      });
    }
  }
  std::set<std::string> ids;
  for (const auto& per_thread : got) {
    ASSERT_EQ(per_thread.size(), static_cast<std::size_t>(kPerThread));
    for (const auto& a : per_thread) {
      EXPECT_TRUE(a.ok);
      ids.insert(a.json);
    }
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(subscriptions_.targets("tick").size(), ids.size());
}

}  // namespace
}  // namespace tavelin::testing
