/*
 * Checks the scheduler record's two written forms, its reader and its save path.
 * `serialize_scheduler_config` writes compact text in field order, while
 * `scheduler_config_to_value` gives a JSON value whose dump lists keys alphabetically.
 * `read_scheduler_config` accepts an object or a five-element array and reports failures in a
 * fixed wording. `read_scheduler_config_map` reads a sequence of key/value entries, so a repeated
 * key stays visible. `save_scheduler_config` writes the record into the shared store under
 * "scheduler_config", and `restore_scheduler` reads it back, keeping the default record when it
 * cannot be read.
 */
#include <gtest/gtest.h>

#include "helpers/scheduler_fixture.h"
#include "helpers/shell_fixture.h"
#include "scheduler/scheduler_config.h"
#include "scheduler/scheduler_state.h"

namespace tavelin::testing {
namespace {

// Seven flags, used both in the object form and in the array form.
const Json kWeek = Json::array({true, false, true, false, false, false, true});

Json stored_object() {
  return {{"printer", "P1"}, {"document", "a.pdf"}, {"print_time", "9:30"}, {"weekdays", kWeek},
          {"is_active", true}};
}

SchedulerConfig expected_config() {
  return {"P1", "a.pdf", "9:30", {true, false, true, false, false, false, true}, true};
}

TEST(SchedulerConfigForms, DefaultRecordInBothForms) {
  const SchedulerConfig config;
  // The default record has an empty printer and document, time 10:00, only the first weekday set,
  // and is inactive.
  EXPECT_EQ(serialize_scheduler_config(config),
            R"({"printer":"","document":"","print_time":"10:00",)"
            R"("weekdays":[true,false,false,false,false,false,false],"is_active":false})");
  // The value form sorts keys alphabetically and indents by two spaces, the same layout the store
  // file shows below.
  EXPECT_EQ(scheduler_config_to_value(config).dump(2),
            "{\n  \"document\": \"\",\n  \"is_active\": false,\n  \"print_time\": \"10:00\",\n"
            "  \"printer\": \"\",\n  \"weekdays\": [\n    true,\n    false,\n    false,\n"
            "    false,\n    false,\n    false,\n    false\n  ]\n}");
}

TEST(SchedulerConfigForms, AnswerEscapesTextsAndKeepsOddValues) {
  // An empty weekday list is filled to seven false flags, and the time "25:xx" is kept as text
  // without being checked.
  const SchedulerConfig config{"HP \"Büro\"\\1", "x/y.pdf", "25:xx", {}, true};
  EXPECT_EQ(serialize_scheduler_config(config),
            R"({"printer":"HP \"Büro\"\\1","document":"x/y.pdf","print_time":"25:xx",)"
            R"("weekdays":[false,false,false,false,false,false,false],"is_active":true})");
  EXPECT_EQ(read_scheduler_config(scheduler_config_to_value(config)), config);
}

TEST(SchedulerConfigReader, AcceptedForms) {
  Json extra = stored_object();
  // Unknown keys, nested or not, are skipped, and a key that differs only in case counts as
  // unknown.
  extra["zzz"] = Json::object({{"nested", {1, 2}}});
  extra["Printer"] = 5;  // keys compare exactly
  // The array form is positional, in the order printer, document, print_time, weekdays, is_active.
  const Json array = Json::array({"P1", "a.pdf", "9:30", kWeek, true});
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, Json>>{
           {"object", stored_object()}, {"extra keys", extra}, {"array", array}}) {
    SCOPED_TRACE(name);
    auto read = read_scheduler_config(value);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, expected_config());
  }
}

TEST(SchedulerConfigReader, RejectedForms) {
  auto with = [](const char* key, Json value) {
    Json object = stored_object();
    object[key] = std::move(value);
    return object;
  };
  auto without = [](const char* key) {
    Json object = stored_object();
    object.erase(key);
    return object;
  };
  struct Case {
    const char* name;
    Json value;
    std::string error;
  };
  // Each error names what was found (type and value) and then what was expected. An integer 1 is
  // not taken as a boolean, nor is the string "true". Weekdays must number exactly seven.
  const Case cases[] = {
      {"missing is_active", without("is_active"), "missing field `is_active`"},
      {"missing printer and document", [&] {
         Json o = without("printer");
         o.erase("document");
         return o;
       }(), "missing field `printer`"},
      {"six weekdays", with("weekdays", {true, false, false, false, false, false}),
       "invalid length 6, expected an array of length 7"},
      {"eight weekdays", with("weekdays", {true, false, false, false, false, false, false, true}),
       "invalid length 8, expected an array of length 7"},
      {"weekday as number", with("weekdays", {1, 0, 0, 0, 0, 0, 0}),
       "invalid type: integer `1`, expected a boolean"},
      {"weekdays as object", with("weekdays", Json::object()),
       "invalid type: map, expected an array of length 7"},
      {"is_active as string", with("is_active", "true"),
       "invalid type: string \"true\", expected a boolean"},
      {"printer null", with("printer", nullptr), "invalid type: null, expected a string"},
      {"print_time number", with("print_time", 10), "invalid type: integer `10`, expected a string"},
      {"document float", with("document", 1.5),
       "invalid type: floating point `1.5`, expected a string"},
      {"array of four", Json::array({"P1", "a.pdf", "9:30", kWeek}),
       "invalid length 4, expected struct SchedulerConfig with 5 elements"},
      {"array of six", Json::array({"P1", "a.pdf", "9:30", kWeek, true, 1}),
       "invalid length 6, expected struct SchedulerConfig with 5 elements"},
      {"array with wrong type", Json::array({"P1", "a.pdf", "9:30", kWeek, "yes"}),
       "invalid type: string \"yes\", expected a boolean"},
      {"null", nullptr, "invalid type: null, expected struct SchedulerConfig"},
      {"string", "x", "invalid type: string \"x\", expected struct SchedulerConfig"},
      {"boolean", true, "invalid type: boolean `true`, expected struct SchedulerConfig"},
      {"number", 3, "invalid type: integer `3`, expected struct SchedulerConfig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_scheduler_config(c.value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(SchedulerConfigReader, DuplicateFieldInASequenceOfEntries) {
  std::vector<std::pair<std::string, Json>> entries;
  const Json object = stored_object();
  // The entries are copied from the object and then a second printer is appended; an object would
  // keep only one value, so the entry form is needed to reach the duplicate check.
  for (const auto& [key, value] : object.items()) entries.emplace_back(key, value);
  entries.emplace_back("printer", "P2");
  auto read = read_scheduler_config_map(entries);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "duplicate field `printer`");

  entries.pop_back();
  entries.emplace_back("unknown", 1);
  entries.emplace_back("unknown", 2);  // ignored keys may repeat
  EXPECT_TRUE(read_scheduler_config_map(entries));
}

TEST(SchedulerConfigReader, FieldIndexIsExact) {
  // The index is the field's position in field order. Names must match exactly, with no case
  // folding or trimming.
  EXPECT_EQ(scheduler_config_field_index("printer"), 0u);
  EXPECT_EQ(scheduler_config_field_index("is_active"), 4u);
  EXPECT_EQ(scheduler_config_field_index("isActive"), std::nullopt);
  EXPECT_EQ(scheduler_config_field_index("printer "), std::nullopt);
}

using SaveSchedulerConfigTest = ShellTest;

TEST_F(SaveSchedulerConfigTest, ReplacesTheWholeValueAndKeepsOtherKeys) {
  // The old value under "scheduler_config" is replaced whole rather than merged, while other keys
  // survive.
  seed_store({{"language", "en"}, {"scheduler_config", {{"old", true}}}});
  ASSERT_TRUE(save_scheduler_config(shell_, expected_config()));
  EXPECT_EQ(read_text_file(store_path()),
            "{\n  \"language\": \"en\",\n  \"scheduler_config\": {\n    \"document\": \"a.pdf\",\n"
            "    \"is_active\": true,\n    \"print_time\": \"9:30\",\n    \"printer\": \"P1\",\n"
            "    \"weekdays\": [\n      true,\n      false,\n      true,\n      false,\n"
            "      false,\n      false,\n      true\n    ]\n  }\n}");
  EXPECT_EQ(read_scheduler_config(stored("scheduler_config")), expected_config());
}

TEST_F(SaveSchedulerConfigTest, FailuresGiveTranslatedTexts) {
  // Opening the store fails. With no language stored, the text comes out in Chinese; the next case
  // stores "en" and gets English.
  shell_.store_error = "gone";
  auto saved = save_scheduler_config(shell_, {});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "打开 store 失败: gone");

  // A plain file named "blocker" stands where the data folder's parent should be, so writing the
  // store file fails even though the store opened in memory.
  write_text_file(temp_.path() / "blocker", "");
  FakeShell shell(temp_.path() / "blocker" / "data");
  (*shell.open_store("app-data.json"))->set("language", "en");
  saved = save_scheduler_config(shell, expected_config());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Failed to save store: ")) << saved.error();
  // The new value stays in the open store.
  EXPECT_EQ(read_scheduler_config(*(*shell.open_store("app-data.json"))->get("scheduler_config")),
            expected_config());
}

// The store keeps one value per key, yet the record is read as the file has it: a field named
// twice makes it unreadable, so start-up falls back to the default record and starts nothing.
// An ignored key may repeat.
TEST_F(SaveSchedulerConfigTest, StoredFileNamingAFieldTwiceRestoresTheDefault) {
  // The record is written as raw text so that a repeated key reaches the reader as it stands in
  // the file.
  const std::string fields = R"("document": "a.pdf", "print_time": "9:30",
      "weekdays": [true,false,true,false,false,false,true], "is_active": true)";
  struct Case {
    const char* name;
    std::string object;
    SchedulerConfig restored;
  };
  const Case cases[] = {
      {"printer twice", R"({"printer": "first", )" + fields + R"(, "printer": "P1"})", {}},
      {"an ignored key twice", R"({"printer": "P1", "x": 1, "x": 2, )" + fields + "}",
       expected_config()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    FakeShell shell(temp.path() / "data");
    shell.fake_clock.hold_sleepers(true);
    write_text_file(temp.path() / "data" / "app-data.json",
                    R"({"language": "en", "scheduler_config": )" + c.object + "}");
    restore_scheduler(shell);
    EXPECT_EQ(shell.state().get<SchedulerState>()->config(), c.restored);
    ASSERT_TRUE(end_scheduler_threads(shell));
    // Restore is expected to print to stdout exactly when the restored record differs from the
    // default one.
    EXPECT_EQ(shell.calls_of("stdout").empty(), c.restored == SchedulerConfig{});
  }
}

}  // namespace
}  // namespace tavelin::testing
