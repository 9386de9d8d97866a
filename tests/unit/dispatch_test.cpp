// The pages' command handler: names, argument decoding and its rejection texts, and the answer
// of each of the nine commands.
#include <gtest/gtest.h>

#include "commands/dispatch.h"
#include "helpers/private_cups.h"
#include "helpers/scheduler_fixture.h"
#include "helpers/scoped_env.h"
#include "printer/print_engine.h"

namespace tavelin::testing {
namespace {

// One reply from a command: whether it succeeded and its payload as compact JSON text. The
// defaulted == lets whole lists of answers be compared.
struct Answer {
  bool ok;
  std::string json;

  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "ok " : "rejected ") << answer.json;
}

// A success holds the compact dump of its value; a rejection holds its message dumped as a JSON
// string, so quotes and escapes in expected texts compare in encoded form.
Answer ok(const Json& value) { return {true, dump_compact(value)}; }
Answer rejected(const std::string& text) { return {false, dump_compact(Json(text))}; }

class DispatchTest : public SchedulerTest {
 protected:
  // The clock is fixed before restore_scheduler runs, so every run restores the scheduler at the
  // same moment.
  void SetUp() override {
    SchedulerTest::SetUp();
    shell_.fake_clock.set_now(local_time(2025, 3, 3, 8, 0));
    restore_scheduler(shell_);
  }

  // The answers to one call; none when the name was not recognised.
  std::optional<std::vector<Answer>> call(std::string_view command, const InvokePayload& payload,
                                          Shell* app = nullptr) {
    // Collects every reply. dispatch_invoke returns false for a name it does not recognise, and in
    // that case it must not have replied at all.
    std::vector<Answer> answers;
    InvokeReply reply([&](bool ok, std::string json) { answers.push_back({ok, std::move(json)}); });
    if (!dispatch_invoke(app ? *app : shell_, command, payload, reply)) {
      EXPECT_TRUE(answers.empty());
      return std::nullopt;
    }
    return answers;
  }

  // The one answer to a recognised call.
  Answer answer(std::string_view command, const InvokePayload& payload) {
    // When there is not exactly one reply the test fails without stopping and a default Answer is
    // returned (ok false, empty json), which matches no real expectation.
    const auto answers = call(command, payload);
    if (!answers || answers->size() != 1) {
      ADD_FAILURE() << command << " got " << (answers ? answers->size() : 0) << " answers";
      return {};
    }
    return answers->front();
  }
};

// A complete, valid schedule payload whose weekday list holds a single entry.
const Json kSchedule{{"printer", "P"},
                     {"document", "D.pdf"},
                     {"printTime", "10:00"},
                     {"weekdays", {true}}};

// Sets or replaces one key on a copy; the object is taken by value, so kSchedule itself is never
// altered.
Json with(Json object, const char* key, Json value) {
  object[key] = std::move(value);
  return object;
}

// Names must match exactly: a different case, a surrounding blank, a newline, a near miss, a
// suffix and a plugin command all go unrecognised. The not-found text repeats the name as given.
TEST_F(DispatchTest, OnlyTheNineExactNamesAreHandled) {
  for (const char* name : {"Start_scheduler", "start_scheduler ", " start_scheduler",
                           "START_SCHEDULER", "start_schedule", "", "plugin:autostart|enable",
                           "list_printers\n", "set_language2"}) {
    EXPECT_EQ(call(name, Json::object()), std::nullopt) << name;
  }
  EXPECT_EQ(command_not_found_text("Start_scheduler"), "Command Start_scheduler not found");
}

TEST_F(DispatchTest, ArgumentRejections) {
  struct Case {
    const char* name;
    const char* command;
    InvokePayload payload;
    std::string reason;
  };
  // Each rejection reads "invalid args `<key>` for command `<name>`: " plus a reason. Keys are
  // decoded in a fixed order and the first failure is reported, so an empty object for
  // print_pdf_async names path. A payload that is not an object counts as missing the key, a bytes
  // payload has its own reason, and keys match exactly, so print_time does not stand in for
  // printTime.
  const Case cases[] = {
      {"first key decoded is named", "print_pdf_async", Json::object(),
       "invalid args `path` for command `print_pdf_async`: command print_pdf_async missing "
       "required key path"},
      {"null where a string is wanted", "print_pdf_async", Json{{"path", "x"}, {"printer", nullptr}},
       "invalid args `printer` for command `print_pdf_async`: invalid type: null, expected a "
       "string"},
      {"payload that is not an object", "set_language", Json::array({"en"}),
       "invalid args `lang` for command `set_language`: command set_language missing required "
       "key lang"},
      {"bytes payload", "start_scheduler", InvokeBytes{1, 2, 3},
       "invalid args `printer` for command `start_scheduler`: command start_scheduler expected a "
       "value for key printer but the IPC call used a bytes payload"},
      {"printTime as a number", "start_scheduler", with(kSchedule, "printTime", 1000),
       "invalid args `printTime` for command `start_scheduler`: invalid type: integer `1000`, "
       "expected a string"},
      {"weekdays holding a number", "start_scheduler", with(kSchedule, "weekdays", {true, 1}),
       "invalid args `weekdays` for command `start_scheduler`: invalid type: integer `1`, "
       "expected a boolean"},
      {"weekdays not a list", "update_scheduler_config", with(kSchedule, "weekdays", "mon"),
       "invalid args `weekdays` for command `update_scheduler_config`: invalid type: string "
       "\"mon\", expected a sequence"},
      {"keys compare exactly", "update_scheduler_config",
       with(Json{{"printer", "P"}, {"document", "D"}, {"weekdays", Json::array()}}, "print_time",
            "10:00"),
       "invalid args `printTime` for command `update_scheduler_config`: command "
       "update_scheduler_config missing required key printTime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(c.command, c.payload), rejected(c.reason));
  }
  // Nothing was called: the schedule and the store are as they were.
  EXPECT_EQ(state()->config(), SchedulerConfig{});
  EXPECT_EQ(stored("scheduler_config"), Json());
  EXPECT_EQ(stored("language"), Json());
}

TEST_F(DispatchTest, HowAValueOfTheWrongTypeIsDescribed) {
  struct Case {
    const char* json;
    const char* found;
  };
  // Integers up to 18446744073709551615 (the largest unsigned 64-bit value) are described as
  // integers, and one more is described as floating point. 2.0 keeps its ".0", strings appear
  // quoted with escapes, arrays are "sequence" and objects "map".
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
      {"1.5", "floating point `1.5`"},
      {"2.0", "floating point `2.0`"},
      {"1e300", "floating point `1e+300`"},
      {R"("say \"hi\"\n")", R"(string "say \"hi\"\n")"},
      {"[]", "sequence"},
      {R"({"a":1})", "map"},
  };
  for (const auto& c : cases) {
    const Json value = Json::parse(c.json);
    // Each value is tried both as a weekday entry, which expects a boolean, and as lang, which
    // expects a string; in each case the value of the expected type is skipped.
    if (!value.is_boolean()) {  // booleans are what weekdays hold
      EXPECT_EQ(answer("start_scheduler", with(kSchedule, "weekdays", Json::array({value}))),
                rejected("invalid args `weekdays` for command `start_scheduler`: invalid type: " +
                         std::string(c.found) + ", expected a boolean"))
          << c.json;
    }
    if (!value.is_string()) {  // a string is what lang is
      EXPECT_EQ(answer("set_language", Json{{"lang", value}}),
                rejected("invalid args `lang` for command `set_language`: invalid type: " +
                         std::string(c.found) + ", expected a string"))
          << c.json;
    }
  }
}

TEST_F(DispatchTest, TheScheduleCommands) {
  // With nothing stored the defaults come back: empty printer and document, "10:00", only the
  // first weekday set, and inactive. Replies use print_time and is_active, while requests use
  // printTime.
  EXPECT_EQ(answer("get_scheduler_config", Json::object()),
            (Answer{true, R"({"printer":"","document":"","print_time":"10:00",)"
                          R"("weekdays":[true,false,false,false,false,false,false],)"
                          R"("is_active":false})"}));
  // An extra key, one named "app" too, is ignored; an empty weekday list is passed on.
  Json update = with(with(kSchedule, "app", "x"), "weekdays", Json::array());
  // An update stores the settings without starting them, so is_active stays false and the empty
  // weekday list is kept as given.
  EXPECT_EQ(answer("update_scheduler_config", update), ok("配置已更新"));
  EXPECT_EQ(state()->config(), (SchedulerConfig{"P", "D.pdf", "10:00", {}, false}));

  EXPECT_EQ(answer("start_scheduler", kSchedule), ok("定时任务已启动"));
  EXPECT_TRUE(is_running(*state()));
  // A command without arguments accepts any payload: an empty bytes payload here and null below
  // both work.
  EXPECT_EQ(answer("get_scheduler_config", InvokeBytes{}),
            (Answer{true, R"({"printer":"P","document":"D.pdf","print_time":"10:00",)"
                          R"("weekdays":[true,false,false,false,false,false,false],)"
                          R"("is_active":true})"}));
  EXPECT_EQ(answer("stop_scheduler", Json(nullptr)), ok("定时任务已停止"));
  EXPECT_FALSE(is_running(*state()));

  // When the store cannot open, the call is rejected with the store's error appended to a fixed
  // prefix. Until set_language is called the reply texts are in the default language, as
  // LanguageAndLastPrint shows.
  shell_.store_error = "disk gone";
  EXPECT_EQ(answer("stop_scheduler", Json::object()), rejected("打开 store 失败: disk gone"));
}

TEST_F(DispatchTest, LanguageAndLastPrint) {
  // With nothing stored the answer is null, not an empty pair.
  EXPECT_EQ(answer("get_last_print_info", Json::object()), ok(nullptr));
  EXPECT_EQ(answer("set_language", Json{{"lang", "fr"}}), ok(nullptr));
  EXPECT_EQ(stored("language"), "fr");
  // An extra key is ignored, and after switching to "en" the reply texts come in English.
  EXPECT_EQ(answer("set_language", Json{{"lang", "en"}, {"extra", 1}}), ok(nullptr));
  EXPECT_EQ(answer("stop_scheduler", Json::object()), ok("Scheduled task stopped"));

  set_stored("last_print_time", 1741338000123);
  set_stored("last_print_printer", "P1");
  // The stored time and printer come back together as a two-element array.
  EXPECT_EQ(answer("get_last_print_info", Json::object()), ok(Json::array({1741338000123, "P1"})));
  shell_.store_error = "disk gone";
  EXPECT_EQ(answer("get_last_print_info", Json::object()), rejected("打开 store 失败: disk gone"));
}

TEST_F(DispatchTest, DocumentsAndPrinters) {
  write_text_file(shell_.exe.parent_path() / "resources" / "a.pdf", "%PDF-1.4");
  write_text_file(shell_.exe.parent_path() / "resources" / "b.PDF", "%PDF-1.4");
  // Only names ending exactly in ".pdf" in the resources folder beside the executable are listed,
  // so "b.PDF" is left out.
  EXPECT_EQ(answer("list_resources", Json::object()), ok(Json::array({"a.pdf"})));

  PrivateCups cups;
  // The answer is JSON text held inside a string, and each printer is an object with a "Name" key.
  EXPECT_EQ(answer("list_printers", Json::object()), ok("[]"));  // a string, not a list
  cups.add_queue("Office");
  EXPECT_EQ(answer("list_printers", Json::object()), ok(R"([{"Name":"Office"}])"));
}

TEST_F(DispatchTest, PrintWithoutAnEngine) {
  TempDir runtime;
  ScopedEnv env;
  // XDG_RUNTIME_DIR points at an empty temporary folder, and the test is skipped if an engine is
  // still found elsewhere.
  env.set("XDG_RUNTIME_DIR", runtime.path().c_str());
  if (find_print_engine()) GTEST_SKIP() << "an engine is installed system-wide";
  EXPECT_EQ(answer("print_pdf_async", Json{{"path", "/x.pdf"}, {"printer", "P"}}),
            rejected(std::string(kEngineNotFoundText)));
}

// A shell whose store breaks with an exception, as a failing allocation would.
class ThrowingShell : public FakeShell {
 public:
  using FakeShell::FakeShell;
  // Throws instead of returning a failed Result, to test how dispatch copes with exceptions.
  Result<std::shared_ptr<JsonStore>> open_store(std::string_view) override {
    throw std::runtime_error("boom");
  }
};

// The exception is caught and turned into exactly one rejection, "command <name> failed: " plus
// its message.
TEST_F(DispatchTest, AnExceptionBecomesTheOneRejection) {
  ThrowingShell shell(temp_.path() / "other");
  const auto answers = call("set_language", Json{{"lang", "en"}}, &shell);
  ASSERT_TRUE(answers);
  EXPECT_EQ(*answers, std::vector<Answer>{rejected("command set_language failed: boom")});
}

}  // namespace
}  // namespace tavelin::testing
