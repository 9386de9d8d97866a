/*
 * Checks the record of the last print kept in the app-data.json store. It covers how
 * get_last_print_info reads the time and printer entries, how save_last_print_info stamps the
 * shell clock's time in whole milliseconds, and how failures are reported. The tests run against a
 * fake shell whose store folder, clock and store error can be set, and they compare both returned
 * values and exact file text. The last test swaps in a clock that differs per thread, to check
 * that concurrent saves and reads keep time and printer together as one pair.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/texts.h"
#include "helpers/shell_fixture.h"
#include "printer/last_print.h"

namespace tavelin::testing {
namespace {

using namespace std::chrono_literals;
using LastPrintTest = ShellTest;

TEST_F(LastPrintTest, ReadingRules) {
  struct Case {
    const char* name;
    Json store;
    std::optional<LastPrint> expected;
  };
  // A wrong type in either entry makes the record absent. A time that is a number but not a whole
  // value fitting in 64 unsigned bits reads as 0 while the printer is kept. An empty printer name
  // still counts.
  const Case cases[] = {
      {"fresh store", Json::object(), std::nullopt},
      {"printer absent", {{"last_print_time", 7}}, std::nullopt},
      {"printer is a number", {{"last_print_time", 7}, {"last_print_printer", 1}}, std::nullopt},
      {"printer is null", {{"last_print_time", 7}, {"last_print_printer", nullptr}}, std::nullopt},
      {"time is a string", {{"last_print_time", "7"}, {"last_print_printer", "P"}}, std::nullopt},
      {"time is a boolean", {{"last_print_time", true}, {"last_print_printer", "P"}}, std::nullopt},
      {"time is null", {{"last_print_time", nullptr}, {"last_print_printer", "P"}}, std::nullopt},
      {"time is an array", {{"last_print_time", {1}}, {"last_print_printer", "P"}}, std::nullopt},
      {"time is an object",
       {{"last_print_time", {{"a", 1}}}, {"last_print_printer", "P"}},
       std::nullopt},
      {"whole time", {{"last_print_time", 1741338000123}, {"last_print_printer", "P1"}},
       LastPrint{1741338000123, "P1"}},
      {"largest time",
       {{"last_print_time", 18446744073709551615ull}, {"last_print_printer", "P"}},
       LastPrint{18446744073709551615ull, "P"}},
      {"negative time", {{"last_print_time", -5}, {"last_print_printer", "P"}}, LastPrint{0, "P"}},
      {"fractional time", {{"last_print_time", 12.5}, {"last_print_printer", "P"}},
       LastPrint{0, "P"}},
      {"time beyond 64 bits", Json::parse(R"({"last_print_time": 18446744073709551616,
                                              "last_print_printer": "P"})"),
       LastPrint{0, "P"}},
      {"empty printer", {{"last_print_time", 1}, {"last_print_printer", ""}}, LastPrint{1, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    // Each case starts from its own folder whose store file holds that case's JSON, so no state
    // passes between cases.
    write_text_file(folder.path() / "app-data.json", c.store.dump());
    FakeShell shell(folder.path());
    auto info = get_last_print_info(shell);
    // Odd contents never make reading fail; only the record's presence and values change.
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(*info, c.expected);
  }
}

TEST_F(LastPrintTest, SaveWritesTheRecordAndReadsBack) {
  shell_.fake_clock.set_now(SystemTime(1741338000123456789ns));
  ASSERT_TRUE(save_last_print_info(shell_, "Büro \"A\""));
  // The nanosecond time is cut down to milliseconds, so 1741338000123456789 ns gives
  // 1741338000123. The printer's quotes are escaped in the saved JSON.
  EXPECT_EQ(read_text_file(store_path()),
            "{\n  \"last_print_printer\": \"Büro \\\"A\\\"\",\n"
            "  \"last_print_time\": 1741338000123\n}");
  auto info = get_last_print_info(shell_);
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (LastPrint{1741338000123, "Büro \"A\""}));
  // The record converts to a two-element array of time and printer, and an absent record converts
  // to null.
  EXPECT_EQ(dump_compact(last_print_info_to_json(*info)), R"([1741338000123,"Büro \"A\""])");
  EXPECT_EQ(dump_compact(last_print_info_to_json(std::nullopt)), "null");
}

TEST_F(LastPrintTest, ClockBefore1970FailsAndWritesNothing) {
  seed_store({{"last_print_time", 5}, {"last_print_printer", "old"}});
  // One millisecond before the epoch makes the time lookup fail, so the store must keep both old
  // entries.
  shell_.fake_clock.set_now(SystemTime(-1ms));
  auto saved = save_last_print_info(shell_, "new");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "获取系统时间失败: second time provided was later than self");
  EXPECT_EQ(stored("last_print_printer"), Json("old"));
  // The file keeps the compact text written by seeding, which shows that no save ran.
  EXPECT_EQ(read_text_file(store_path()), R"({"last_print_printer":"old","last_print_time":5})");
}

TEST_F(LastPrintTest, StoreFailuresGiveTranslatedTexts) {
  shell_.store_error = "broken";
  // The language setting goes through the failing store too, so the message stays in the default
  // language.
  set_language(shell_, "en");  // cannot be stored; still Chinese
  auto saved = save_last_print_info(shell_, "P");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "打开 store 失败: broken");
  auto read = get_last_print_info(shell_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "打开 store 失败: broken");
}

TEST_F(LastPrintTest, FailedSaveKeepsTheNewRecordInTheOpenStore) {
  // A file where a parent folder belongs makes every save fail.
  write_text_file(temp_.path() / "blocker", "");
  FakeShell shell(temp_.path() / "blocker" / "data");
  (*shell.open_store("app-data.json"))->set("language", "en");
  shell.fake_clock.set_now(SystemTime(42ms));
  auto saved = save_last_print_info(shell, "P");
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Failed to save store: cannot create folder"))
      << saved.error();
  // Although the save failed, the open store already holds the new time and printer, and reading
  // returns them.
  EXPECT_EQ(*get_last_print_info(shell), (LastPrint{42, "P"}));
}

// Two watchers finishing at once must never leave the time of one with the printer of the other.
TEST_F(LastPrintTest, ConcurrentSavesKeepTimeAndPrinterTogether) {
  // Each thread sees a clock value of its own, derived from its thread id modulo one million
  // milliseconds; the other clock methods return empty values.
  struct Racer : Clock {
    // Each printer name carries the time its thread saw, so a mixed pair shows.
    SystemTime now() override {
      return SystemTime(std::chrono::milliseconds(
          std::hash<std::thread::id>{}(std::this_thread::get_id()) % 1000000));
    }
    std::chrono::steady_clock::time_point steady_now() override { return {}; }
    LocalCalendar to_local_calendar(SystemTime) override { return {}; }
    std::optional<SystemTime> from_local_calendar(const LocalCalendar&) override { return {}; }
    void sleep_for(std::chrono::milliseconds) override {}
  };
  class RacingShell : public FakeShell {
   public:
    using FakeShell::FakeShell;
    Clock& clock() override { return racer; }
    Racer racer;
  };
  RacingShell shell(data_folder());
  std::vector<std::thread> threads;
  std::atomic<bool> mixed{false};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // The printer name is the decimal millisecond value this thread's clock gives, so a stored
      // pair matches only when both parts came from the same save.
      const auto mine = std::to_string(shell.clock().now().time_since_epoch() / 1ms);
      for (int n = 0; n < 50; ++n) {
        (void)save_last_print_info(shell, mine);
        auto info = get_last_print_info(shell);
        // A read that succeeds and finds a record must show a matching time and printer. mixed is
        // atomic because all eight threads may set it.
        if (info && *info && std::to_string((*info)->time_ms) != (*info)->printer) mixed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(mixed);
  // After all 400 saves, the file on disk must also hold one consistent pair.
  const Json file = Json::parse(read_text_file(store_path()));
  EXPECT_EQ(std::to_string(file["last_print_time"].get<std::uint64_t>()),
            file["last_print_printer"].get<std::string>());
}

}  // namespace
}  // namespace tavelin::testing
