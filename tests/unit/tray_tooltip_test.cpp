// The tray tooltip's status and next-run lines: which run is next, how its time is set on the
// chosen day (daylight-saving changes included), and the character budget.
#include <gtest/gtest.h>

#include "app/tray_tooltip.h"
#include "helpers/scheduler_fixture.h"
#include "os/utf8.h"

namespace tavelin::testing {
namespace {

using Days = std::array<bool, 7>;
// Index 0 is Monday and index 6 is Sunday, matching the dates below, where 3 March 2025 is a
// Monday.
const Days kMonday{true, false, false, false, false, false, false};
const Days kMondayWednesday{true, false, true, false, false, false, false};
const Days kWednesday{false, false, true, false, false, false, false};
const Days kSaturday{false, false, false, false, false, true, false};
const Days kSunday{false, false, false, false, false, false, true};

// Each tooltip() call builds a fresh folder and shell, so the stored language, managed state and
// clock never carry over between cases. Without a config, no SchedulerState is managed at all.
class TrayTooltipTest : public SchedulerTest {
 protected:
  // The tooltip a fresh program shows at `now` with `config` registered (or no schedule state).
  std::string tooltip(std::optional<SchedulerConfig> config, SystemTime now,
                      const char* language = "en") {
    TempDir folder;
    FakeShell shell(folder.path());
    (*shell.open_store("app-data.json"))->set("language", language);
    if (config) shell.state().manage(std::make_shared<SchedulerState>(*config, std::nullopt));
    shell.fake_clock.set_now(now);
    update_tray_tooltip(shell);
    const auto tooltips = shell.calls_of("tooltip");
    // Exactly one tooltip must be set, and nothing may be written to stdout.
    EXPECT_EQ(tooltips.size(), 1u);
    EXPECT_TRUE(shell.calls_of("stdout").empty());
    return tooltips.empty() ? "" : tooltips[0].first;
  }
};

// Builds an active config for file D.pdf. Days default to Monday alone and the printer to P1.
SchedulerConfig schedule(std::string time, Days days = kMonday, std::string printer = "P1") {
  return {std::move(printer), "D.pdf", std::move(time), days, true};
}

TEST_F(TrayTooltipTest, TheNextRun) {
  const auto monday = [](int h, int m, int s = 0) { return local_time(2025, 3, 3, h, m, s); };
  const auto wednesday = local_time(2025, 3, 5, 10, 0);
  const auto friday = local_time(2025, 3, 7, 15, 0);
  struct Case {
    const char* name;
    SchedulerConfig config;
    SystemTime now;
    const char* next;  // null: no next-run line
  };
  // A run at the current minute counts as past, so at 10:00:00 on Monday the next run is Wednesday
  // 03-05. Hours and minutes may be unpadded or carry a plus sign, and minutes above 59 carry into
  // the hour, so 10:75 is 11:15. "24:00" and "23:60" keep the current time of day: from Friday
  // 15:00, "23:60" gives Monday 03-10 at 15:00. A malformed time, an empty printer or no selected
  // weekday drops the line.
  const Case cases[] = {
      {"later today", schedule("10:00", kMondayWednesday), monday(9, 59, 59), "03-03 10:00 P1"},
      {"from the minute on, the next day", schedule("10:00", kMondayWednesday), monday(10, 0),
       "03-05 10:00 P1"},
      {"the only day, a week later", schedule("10:00", kWednesday), wednesday, "03-12 10:00 P1"},
      {"Friday to Monday", schedule("10:00"), friday, "03-10 10:00 P1"},
      {"9:5", schedule("9:5"), monday(8, 0), "03-03 09:05 P1"},
      {"+9:+5", schedule("+9:+5"), monday(8, 0), "03-03 09:05 P1"},
      {"minutes carry into the hour", schedule("10:75"), monday(8, 0), "03-03 11:15 P1"},
      {"24:00 keeps the time of day", schedule("24:00"), monday(8, 7, 30), "03-03 08:07 P1"},
      {"23:60 keeps the time of day", schedule("23:60"), friday, "03-10 15:00 P1"},
      {"a third piece is ignored", schedule("10:30:45"), monday(8, 0), "03-03 10:30 P1"},
      {"no colon", schedule("10"), monday(8, 0), nullptr},
      {"empty minute", schedule("10:"), monday(8, 0), nullptr},
      {"empty hour", schedule(":30"), monday(8, 0), nullptr},
      {"a blank", schedule("10: 30"), monday(8, 0), nullptr},
      {"a minus", schedule("-1:00"), monday(8, 0), nullptr},
      {"letters", schedule("ten:00"), monday(8, 0), nullptr},
      {"above 32 bits", schedule("4294967296:00"), monday(8, 0), nullptr},
      {"no printer", schedule("10:00", kMonday, ""), monday(8, 0), nullptr},
      {"no weekday", schedule("10:00", Days{}), monday(8, 0), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case runs in English with an active schedule, so only the line after the status
    // differs.
    const std::string head = "Tavelin\r\nTimer: Enabled";
    EXPECT_EQ(tooltip(c.config, c.now), c.next ? head + "\r\n" + c.next : head);
  }
}

// Without schedule state the status is Unknown. An inactive schedule shows Disabled and no
// next-run line, even though its time and day are valid.
TEST_F(TrayTooltipTest, StatusLines) {
  const auto now = local_time(2025, 3, 3, 8, 0);
  EXPECT_EQ(tooltip(std::nullopt, now), "Tavelin\r\nTimer: Unknown");
  EXPECT_EQ(tooltip(std::nullopt, now, "zh"), "塔维灵\r\n定时: 未知");
  SchedulerConfig inactive = schedule("10:00");
  inactive.is_active = false;
  EXPECT_EQ(tooltip(inactive, now), "Tavelin\r\nTimer: Disabled");
  EXPECT_EQ(tooltip(schedule("10:00"), now, "zh"), "塔维灵\r\n定时: 已启用\r\n03-03 10:00 P1");
}

// In the zone the tests run in, when the schedule's time cannot be set exactly once on the run's
// day, the line keeps the current time of day.
TEST_F(TrayTooltipTest, DaylightSavingChanges) {
  struct Case {
    const char* name;
    SchedulerConfig config;
    SystemTime now;
    const char* next;
  };
  const Case cases[] = {
      // 02:30 does not exist on 30 March: the run's day keeps the current time of day.
      {"a time that does not exist", schedule("2:30", kSunday), local_time(2025, 3, 30, 1, 0),
       "03-30 01:00 P1"},
      // 02:30 happens twice on 26 October.
      {"an ambiguous time", schedule("2:30", kSunday), local_time(2025, 10, 26, 0, 30),
       "10-26 00:30 P1"},
      // A day is 86,400 seconds: 10:00 on Saturday plus one day is 11:00 on the Sunday after
      // the change, and the time of day is then set to the schedule's.
      {"across the change", schedule("10:00", kSunday), local_time(2025, 3, 29, 10, 0),
       "03-30 10:00 P1"},
      {"a week across the change", schedule("10:00", kSaturday), local_time(2025, 3, 29, 10, 0),
       "04-05 10:00 P1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tooltip(c.config, c.now), std::string("Tavelin\r\nTimer: Enabled\r\n") + c.next);
  }
}

TEST_F(TrayTooltipTest, ALongPrinterNameIsCutToTheBudget) {
  const auto now = local_time(2025, 3, 3, 8, 0);
  // "03-03 10:00 " is 12 characters; English leaves 38 for the line, Chinese 49.
  const std::string fits(26, 'x'), longer(27, 'x');
  EXPECT_EQ(tooltip(schedule("10:00", kMonday, fits), now),
            "Tavelin\r\nTimer: Enabled\r\n03-03 10:00 " + fits);
  EXPECT_EQ(tooltip(schedule("10:00", kMonday, longer), now),
            "Tavelin\r\nTimer: Enabled\r\n03-03 10:00 " + fits);
  // The emoji counts as one character, so 12 + 1 + 36 fills the Chinese 49 and the cut leaves the
  // emoji whole.
  const std::string emoji_printer = "😀" + std::string(40, 'y');
  const std::string chinese = tooltip(schedule("10:00", kMonday, emoji_printer), now, "zh");
  EXPECT_EQ(chinese, "塔维灵\r\n定时: 已启用\r\n03-03 10:00 😀" + std::string(36, 'y'));
  EXPECT_EQ(utf8_length(chinese), 63u);
}

// Set flags become their indexes in ascending order, and all false gives an empty list.
TEST(SelectedWeekdays, IndexesOfTheSetFlags) {
  EXPECT_EQ(selected_weekdays({true, false, true, false, false, false, true}),
            (std::vector<int>{0, 2, 6}));
  EXPECT_TRUE(selected_weekdays({}).empty());
}

}  // namespace
}  // namespace tavelin::testing
