/*
 * Checks how texts are looked up and filled in. translate gives English only when the store holds
 * the JSON string "en" under "language", gives Chinese otherwise, including when the store cannot
 * be opened, and reads that value again on each call. fill_placeholders is checked on its own for
 * the order in which pairs apply. set_language is checked for storing the value as sent and for
 * refreshing the tray tooltip even when the store or the save fails.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/tray_tooltip.h"
#include "base/texts.h"
#include "helpers/shell_fixture.h"

namespace tavelin::testing {
namespace {

using TextsTest = ShellTest;

// Only the exact string "en" selects English. A different case, a region suffix, a leading blank,
// another word, a non-string JSON value or no stored value all fall back to Chinese.
TEST_F(TextsTest, OnlyExactlyEnglishStoredGivesEnglish) {
  struct Case {
    const char* name;
    std::optional<Json> stored;
    const char* expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, "退出"},     {"en", Json("en"), "Quit"},
      {"EN", Json("EN"), "退出"},           {"en-US", Json("en-US"), "退出"},
      {"leading blank", Json(" en"), "退出"}, {"english", Json("english"), "退出"},
      {"zh", Json("zh"), "退出"},           {"number", Json(5), "退出"},
      {"null", Json(nullptr), "退出"},      {"array", Json::array({"en"}), "退出"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder and shell, so a value stored by one case cannot reach the
    // next. The absent case writes no file at all.
    TempDir folder;
    if (c.stored) write_text_file(folder.path() / "app-data.json", Json{{"language", *c.stored}}.dump());
    FakeShell shell(folder.path());
    EXPECT_EQ(translate(shell, "backend.trayQuit"), c.expected);
  }
}

TEST_F(TextsTest, StoreThatCannotBeOpenedGivesChinese) {
  seed_store({{"language", "en"}});
  ASSERT_EQ(translate(shell_, "backend.appTitle"), "Tavelin");
  // The same stored "en" now gives Chinese, because the language is read from the store on this
  // call and opening the store fails.
  shell_.store_error = "disk on fire";
  EXPECT_EQ(translate(shell_, "backend.appTitle"), "塔维灵");
}

TEST_F(TextsTest, LanguageIsReadAnewOnEveryCall) {
  EXPECT_EQ(translate(shell_, "backend.trayTimer"), "定时");
  set_stored("language", "en");
  EXPECT_EQ(translate(shell_, "backend.trayTimer"), "Timer");
  set_stored("language", "zh");
  EXPECT_EQ(translate(shell_, "backend.trayTimer"), "定时");
}

TEST_F(TextsTest, PlaceholdersFilledInBothLanguages) {
  EXPECT_EQ(translate(shell_, "backend.notifyPrintFailed", {{"code", "3"}}),
            "打印任务失败，退出码: 3");
  set_stored("language", "en");
  EXPECT_EQ(translate(shell_, "backend.notifyPrintFailed", {{"code", "3"}}),
            "Print task failed, exit code: 3");
  EXPECT_EQ(translate(shell_, "backend.errorOpenStore"), "Failed to open store: {err}");
  EXPECT_EQ(translate(shell_, "backend.closeConfirmMessage"),
            "Scheduled printing will not work after closing the window. Are you sure you want "
            "to close?");
}

// An unknown key comes back as the text, and its placeholders are still filled, so
// "backend.{code}" with code 1 gives "backend.1". An empty key gives an empty text.
TEST_F(TextsTest, MissingKeyComesBackAsTheKey) {
  EXPECT_EQ(translate(shell_, "backend.trayQuitt"), "backend.trayQuitt");
  EXPECT_EQ(translate(shell_, "backend.{code}", {{"code", "1"}}), "backend.1");
  EXPECT_EQ(translate(shell_, ""), "");
}

// Pairs apply one after another, each replacing every occurrence from the left. A later pair sees
// text brought in by an earlier one, but not the reverse. For example, "{a}" with a="<{b}>" and
// then b="2" gives "<2>". "{b}" with a first and then b="{a}" ends as "{a}", because a has already
// run.
TEST(FillPlaceholders, PairsApplyInOrderWithoutRescanningTheirOwnValue) {
  struct Case {
    const char* name;
    std::string text;
    TextArgs args;
    std::string expected;
  };
  const Case cases[] = {
      {"every occurrence", "{a}-{a}", {{"a", "x"}}, "x-x"},
      {"missing pair keeps the placeholder", "{a} {b}", {{"a", "1"}}, "1 {b}"},
      {"unused pair changes nothing", "plain", {{"a", "1"}}, "plain"},
      {"value brings a later placeholder", "{a}", {{"a", "<{b}>"}, {"b", "2"}}, "<2>"},
      {"value brings an earlier placeholder", "{b}", {{"a", "1"}, {"b", "{a}"}}, "{a}"},
      {"value holds its own placeholder", "{a}{a}", {{"a", "{a}"}}, "{a}{a}"},
      {"non-overlapping from the left", "{{a}}", {{"a", "x"}}, "{x}"},
      {"same name twice", "{a}", {{"a", "{a}!"}, {"a", "y"}}, "y!"},
      {"empty name", "{}", {{"", "e"}}, "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected);
  }
}

TEST_F(TextsTest, SetLanguageStoresAsSentAndRefreshesTheTooltip) {
  set_language(shell_, "en");
  EXPECT_EQ(read_text_file(store_path()), "{\n  \"language\": \"en\"\n}");
  auto tooltips = shell_.calls_of("tooltip");
  ASSERT_EQ(tooltips.size(), 1u);
  // The tooltip is rebuilt in the new language. No schedule state is managed, so the timer reads
  // Unknown.
  EXPECT_EQ(tooltips[0].first, "Tavelin\r\nTimer: Unknown");

  // Any string is stored unchanged, blanks included. Because it is not exactly "en", the texts and
  // the tooltip fall back to Chinese.
  set_language(shell_, " Klingon ");
  EXPECT_EQ(stored("language"), Json(" Klingon "));
  EXPECT_EQ(translate(shell_, "backend.trayQuit"), "退出");
  EXPECT_EQ(shell_.calls_of("tooltip").back().first, "塔维灵\r\n定时: 未知");
}

TEST_F(TextsTest, SetLanguageRefreshesTheTooltipWhenTheStoreFails) {
  shell_.store_error = "no store";
  set_language(shell_, "en");
  ASSERT_EQ(shell_.calls_of("tooltip").size(), 1u);
  EXPECT_EQ(shell_.calls_of("tooltip")[0].first, "塔维灵\r\n定时: 未知");
  EXPECT_TRUE(shell_.calls_of("stderr").empty());
  EXPECT_TRUE(shell_.calls_of("stdout").empty());
}

// The shell's folder lies under a plain file, so the save fails. The next lookup still gives
// English, and the tooltip is refreshed once.
TEST_F(TextsTest, SetLanguageKeepsTheValueWhenTheSaveFails) {
  std::filesystem::create_directories(data_folder());
  write_text_file(temp_.path() / "blocker", "");
  FakeShell shell(temp_.path() / "blocker" / "data");  // its folder cannot be made
  manage_tray_tooltip_refresh(shell);
  set_language(shell, "en");
  EXPECT_EQ(translate(shell, "backend.trayQuit"), "Quit");
  EXPECT_EQ(shell.calls_of("tooltip").size(), 1u);
}

// Every thread asks for texts of both languages at once; true when all came back whole.
bool race_for_first_use() {
  TempDir zh_dir, en_dir;
  FakeShell zh(zh_dir.path()), en(en_dir.path());
  (*en.open_store("app-data.json"))->set("language", "en");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 200; ++n) {
        // The parity of i + n alternates the language across threads and rounds, so both tables
        // are asked for at the same moment from the start.
        const bool english = (i + n) % 2 == 0;
        const auto text = translate(english ? en : zh, "backend.closeConfirmCancel");
        if (text != (english ? "Cancel" : "取消")) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  return wrong.load() == 0;
}

// Runs in a freshly started process, where neither table has been built yet.
TEST(TextTablesDeathTest, ThreadsRacingForTheFirstUseAllGetCompleteTexts) {
  // The threadsafe style runs this test in a newly started copy of the binary, so no table exists
  // before the race. std::_Exit reports the result only through the exit code.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(race_for_first_use() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavelin::testing
