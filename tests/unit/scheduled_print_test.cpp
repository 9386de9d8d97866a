// Scheduled prints end to end: the loop, the real print engine and a private CUPS scheduler; and
// which document names a schedule may print.
#include <gtest/gtest.h>

#include "app/tray_tooltip.h"
#include "helpers/private_cups.h"
#include "helpers/scheduler_fixture.h"
#include "helpers/scoped_env.h"
#include "os/engine_location.h"
#include "scheduler/scheduled_print.h"

namespace tavelin::testing {
namespace {

const std::string kNozzlePage = "Inkjet Printer Nozzle Test Page.pdf";

TEST(ScheduledDocumentName, OnlyAPlainFileNameInsideResources) {
  struct Case {
    std::string name;
    bool plain_on_posix;
    bool plain_on_windows;
  };
  const Case cases[] = {
      {"a.pdf", true, true},
      {kNozzlePage, true, true},
      {"..a.pdf", true, true},
      {"a..pdf", true, true},
      {".hidden.pdf", true, true},
      {"printer's page.pdf", true, true},
      {"页.pdf", true, true},
      // A colon or a backslash names a drive, a stream or a folder only on Windows.
      {"Weekly 10:00.pdf", true, false},
      {"C:a.pdf", true, false},
      {"a.pdf:stream", true, false},
      {"..\\a.pdf", true, false},
      {"C:\\a.pdf", true, false},
      {"\\\\server\\share\\a.pdf", true, false},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"../sm.exe", false, false},
      {"sub/a.pdf", false, false},
      {"/etc/passwd", false, false},
      {std::string("a.pdf\0b", 7), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_document_name(c.name, PathRules::Posix), c.plain_on_posix) << c.name;
    EXPECT_EQ(is_plain_document_name(c.name, PathRules::Windows), c.plain_on_windows) << c.name;
  }
}

// The program as the build lays it out: the engine and "resources" beside it.
const std::filesystem::path kBuiltProgram = std::filesystem::path(ENGINE_PATH).parent_path() / "tavelin";

class ScheduledPrintTest : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    env_.set("XDG_RUNTIME_DIR", runtime_.path().c_str());
    ASSERT_TRUE(install_print_engine_file(kBuiltProgram));
    shell_.exe = kBuiltProgram;
  }

  // Restores a stored schedule for `document` on `printer`, due now, and waits until its first
  // cycle and the print it started have ended.
  void run_first_cycle(FakeShell& shell, const std::string& printer, const std::string& document) {
    (*shell.open_store("app-data.json"))
        ->set("scheduler_config",
              scheduler_config_to_value({printer, document, "10:00", {true}, true}));
    shell.fake_clock.hold_sleepers(true);
    shell.fake_clock.set_now(local_time(2025, 3, 3, 10, 0, 10));  // a Monday
    restore_scheduler(shell);
    ASSERT_TRUE(shell.fake_clock.wait_for_sleeps(1));
    ASSERT_TRUE(shell.wait_for_thread_count(1));  // only the sleeping scheduler is left
  }

  PrivateCups cups_;
  TempDir runtime_;
  ScopedEnv env_;
};

TEST_F(ScheduledPrintTest, ADueRunPrintsTheNozzlePageOnceAcrossARestart) {
  cups_.add_queue("Office");
  run_first_cycle(shell_, "Office", kNozzlePage);

  const auto printed = cups_.printed("Office");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(read_text_file(printed[0]), read_text_file(NOZZLE_PAGE_PATH));
  EXPECT_EQ(stored("last_scheduled_run_key"), "2025-03-03|Office|" + kNozzlePage + "|10:00");
  EXPECT_EQ(stored("last_print_printer"), "Office");
  EXPECT_EQ(stored("last_print_time"),
            std::chrono::duration_cast<std::chrono::milliseconds>(
                local_time(2025, 3, 3, 10, 0, 10).time_since_epoch())
                .count());

  expect_scheduled_print_reported(kNozzlePage);
  ASSERT_TRUE(end_scheduler_threads(shell_));

  // The program starts again within the same minute: the recorded run is not printed again.
  FakeShell restarted(data_folder());
  manage_tray_tooltip_refresh(restarted);
  restarted.exe = kBuiltProgram;
  run_first_cycle(restarted, "Office", kNozzlePage);
  EXPECT_EQ(restarted.calls_of("stdout").size(), 1u);  // the restore line alone
  EXPECT_EQ(cups_.printed("Office").size(), 1u);
  ASSERT_TRUE(end_scheduler_threads(restarted));
}

TEST_F(ScheduledPrintTest, AFailedPrintOnlyNotifies) {
  set_stored("language", "en");
  cups_.add_queue("Broken", QueueMode::kFail);
  run_first_cycle(shell_, "Broken", kNozzlePage);
  EXPECT_EQ(reports(shell_),
            (std::vector<ShellCall>{{"notification", "Tavelin - Scheduled Print",
                                     "Scheduled print task failed, exit code: 4", nullptr}}));
  EXPECT_EQ(stored("last_print_printer"), Json());
  EXPECT_EQ(stored("last_scheduled_run_key"), "2025-03-03|Broken|" + kNozzlePage + "|10:00");
  ASSERT_TRUE(end_scheduler_threads(shell_));
}

TEST_F(ScheduledPrintTest, ADocumentWithAColonInItsNamePrints) {
  cups_.add_queue("Office");
  TempDir program;
  const auto document = program.path() / "resources" / "Weekly 10:00.pdf";
  std::filesystem::create_directories(document.parent_path());
  std::filesystem::copy_file(NOZZLE_PAGE_PATH, document);
  shell_.exe = program.path() / "tavelin";

  run_first_cycle(shell_, "Office", "Weekly 10:00.pdf");
  EXPECT_TRUE(lines("stderr").empty()) << lines("stderr").at(0);
  const auto printed = cups_.printed("Office");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(read_text_file(printed[0]), read_text_file(document));
  ASSERT_TRUE(end_scheduler_threads(shell_));
}

TEST_F(ScheduledPrintTest, ADocumentOutsideResourcesIsRefusedAsNotFound) {
  cups_.add_queue("Office");
  const auto resources = kBuiltProgram.parent_path() / "resources";
  const std::pair<std::string, std::string> cases[] = {
      {"../sm.exe", (resources / "../sm.exe").string()},  // exists, beside the program
      {"/etc/hostname", "/etc/hostname"},
      {"missing.pdf", (resources / "missing.pdf").string()},
  };
  for (const auto& [document, shown] : cases) {
    SCOPED_TRACE(document);
    TempDir folder;
    FakeShell shell(folder.path());
    shell.exe = kBuiltProgram;
    run_first_cycle(shell, "Office", document);
    EXPECT_EQ(shell.calls_of("stderr").at(0).first,
              "[Scheduler] 定时打印失败: 打印文件不存在: " + shown);
    EXPECT_EQ(shell.calls_of("stdout").size(), 2u);  // restore and trigger lines, no process
    ASSERT_TRUE(end_scheduler_threads(shell));
  }
  EXPECT_TRUE(cups_.printed("Office").empty());
}

}  // namespace
}  // namespace tavelin::testing
