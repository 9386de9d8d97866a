// A print the user starts, through the real engine on a private CUPS scheduler, reported through
// the fake shell.
#include <gtest/gtest.h>

#include <regex>

#include "app/tray_tooltip.h"
#include "fakes/fake_shell.h"
#include "helpers/built_engine.h"
#include "helpers/files.h"
#include "helpers/print_reports.h"
#include "helpers/private_cups.h"
#include "helpers/temp_dir.h"
#include "printer/print_engine.h"
#include "printer/print_job.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Notes what the store file held when the event went out, to tell that the record came first.
class SnapshotShell : public FakeShell {
 public:
  using FakeShell::FakeShell;
  // Reads the store file before handing the event on, so store_at_event holds what was saved at
  // the moment the event went out; a test parses it to show the record was written first.
  void emit_to_page(std::string_view event, const Json& payload) override {
    store_at_event = read_text_file(store_file);
    FakeShell::emit_to_page(event, payload);
  }
  fs::path store_file;
  std::string store_at_event;
};

class ManualPrint : public ::testing::Test {
 protected:
  // The fake clock is fixed at 1'765'000'000'123 ms, which is the last_print_time the successful
  // print expects to find saved.
  void SetUp() override {
    shell_.store_file = temp_.path() / "data" / "app-data.json";
    shell_.fake_clock.set_now(SystemTime(1'765'000'000'123ms));
    ::setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    manage_tray_tooltip_refresh(shell_);
  }
  // Print threads use the shell and the temp folder, so they are waited for here, before the
  // members they use are destroyed.
  void TearDown() override {
    EXPECT_TRUE(shell_.wait_for_threads());
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  void install_engine() { install_built_engine(temp_.path()); }
  void set_language(const std::string& lang) {
    (*shell_.open_store("app-data.json"))->set("language", lang);
  }

  // Members are built in declaration order: temp_ must come before shell_, whose data folder is
  // made from temp_.path().
  PrivateCups cups_;
  TempDir temp_;
  SnapshotShell shell_{temp_.path() / "data"};
};

TEST_F(ManualPrint, ASuccessfulPrintIsRecordedAnnouncedAndNotifiedInOrder) {
  install_engine();
  cups_.add_queue("Office");
  set_language("en");

  const auto pid = print_and_wait(shell_, NOZZLE_PAGE_PATH, "Office");
  ASSERT_FALSE(pid.empty());
  expect_manual_print_reported(shell_, pid, "Office");
  EXPECT_EQ(dump_compact(shell_.calls().at(1).payload), R"({"printer":"Office","source":"manual"})");

  const auto at_event = Json::parse(shell_.store_at_event);
  EXPECT_EQ(at_event["last_print_printer"], "Office");
  // Equals the fake clock's time set in SetUp, in milliseconds.
  EXPECT_EQ(at_event["last_print_time"], 1'765'000'000'123u);
  EXPECT_EQ(cups_.printed("Office").size(), 1u);
}

// Exit code 4 is what the engine returns when the print system aborts the job, which is what a
// kFail queue does.
TEST_F(ManualPrint, AFailedPrintIsOnlyNotifiedWithItsExitCode) {
  install_engine();
  cups_.add_queue("Broken", QueueMode::kFail);

  ASSERT_TRUE(print_pdf_async(shell_, NOZZLE_PAGE_PATH, "Broken"));
  ASSERT_TRUE(shell_.wait_for_threads());

  EXPECT_TRUE(shell_.calls_of("event").empty());
  EXPECT_TRUE(shell_.calls_of("tooltip").empty());
  EXPECT_EQ(shell_.calls_of("notification"),
            (std::vector<ShellCall>{{"notification", "塔维灵", "打印任务失败，退出码: 4", nullptr}}));
  // A failed print saves nothing, so the store file is never created.
  EXPECT_FALSE(fs::exists(shell_.store_file)) << "no record of a failed print";
}

TEST_F(ManualPrint, ARecordThatCannotBeSavedIsReportedAndTheRestGoesOn) {
  install_engine();
  cups_.add_queue("Office");
  // Makes opening the store fail, so the print's record cannot be saved. The expected order of
  // calls shows the error goes to stderr and the event, tooltip and notification still follow.
  shell_.store_error = "disk full";
  ASSERT_TRUE(print_pdf_async(shell_, NOZZLE_PAGE_PATH, "Office"));
  ASSERT_TRUE(shell_.wait_for_threads());

  std::vector<std::string> kinds;
  for (const auto& call : shell_.calls()) kinds.push_back(call.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"stdout", "stderr", "event", "tooltip", "notification"}));
  EXPECT_EQ(shell_.calls_of("stderr")[0].first, "[Store] 保存打印信息失败: 打开 store 失败: disk full");
}

// No engine is installed. The error text is the same whatever the language, and nothing reaches
// the shell.
TEST_F(ManualPrint, WithoutAnEngineTheFixedTextInEveryLanguage) {
  for (const char* lang : {"en", "zh"}) {
    set_language(lang);
    EXPECT_EQ(print_pdf_async(shell_, NOZZLE_PAGE_PATH, "Office"),
              failure("找不到 SumatraPDF (sm.exe)。请确保已安装 SumatraPDF"))
        << lang;
  }
  EXPECT_TRUE(shell_.calls().empty());
}

TEST_F(ManualPrint, AnEngineThatCannotStartGivesTheSystemsError) {
  // A folder sits where the engine should be, so starting it fails with the system's EACCES text.
  fs::create_directories(temp_.path() / "tavelin" / "sm.exe");
  set_language("en");
  EXPECT_EQ(print_pdf_async(shell_, NOZZLE_PAGE_PATH, "Office"),
            failure("Failed to start print process: Permission denied (os error 13)"));
  EXPECT_TRUE(shell_.calls().empty());
}

TEST(PrintCompletedPayload, CompactWithPrinterFirstAndJsonEscaping) {
  struct Case {
    PrintCompletedPayload payload;
    std::string text;
  };
  const Case cases[] = {
      {{"Office", "manual"}, R"({"printer":"Office","source":"manual"})"},
      {{"Büro \"2\"\\x", "scheduled"}, R"({"printer":"Büro \"2\"\\x","source":"scheduled"})"},
      {{"", "manual"}, R"({"printer":"","source":"manual"})"},
  };
  // Covers key order, the escaping of quotes and backslashes, UTF-8 passed through unescaped, and
  // an empty printer name, which is still written out.
  for (const auto& c : cases) EXPECT_EQ(serialize_print_completed(c.payload), c.text);
}

}  // namespace
}  // namespace tavelin::testing
