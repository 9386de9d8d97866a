// The print flow on Windows: the engine written into the user's temporary folder at start, found
// there by the lookup, started hidden with its command line, and its exit reported as the
// program reports it, for a print the user starts and for a scheduled one.
#include "app/tray_tooltip.h"
#include "helpers/print_reports.h"
#include "helpers/scheduler_fixture.h"
#include "os/engine_location.h"
#include "printer/print_engine.h"
#include "printer/print_job.h"
#include "scheduler/scheduled_print.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EngineWindows : public WindowsTest {};

TEST_F(EngineWindows, TheInstalledEngineIsTheCarriedOneAndIsFoundThroughTemp) {
  use_as_temp();
  // Unset so the engine can only be found through the temporary folders until LOCALAPPDATA is set
  // below.
  env_.set("LOCALAPPDATA", nullptr);
  // A stale file at the target, so installing must overwrite it with the carried engine.
  write_text_file(folder() / "sm.exe", "an older engine");
  ASSERT_TRUE(install_print_engine_file({}));
  EXPECT_EQ(read_text_file(folder() / "sm.exe"), read_text_file(test_engine_path()));
  EXPECT_EQ(find_print_engine(), folder() / "sm.exe");

  // TEMP names a folder without the engine: TMP is not consulted.
  env_.set("TEMP", path_to_utf8(temp_.path()).c_str());
  // The lookup fails with the fixed text although folder() still holds the engine, so a set TEMP
  // decides alone.
  EXPECT_EQ(find_print_engine(), failure(std::string(kEngineNotFoundText)));
  env_.set("TEMP", nullptr);
  // With TEMP unset, the engine in folder() is found again.
  EXPECT_EQ(find_print_engine(), folder() / "sm.exe");
  env_.set("TMP", nullptr);
  // With TMP gone too, only LOCALAPPDATA is left, and the engine is looked for in a subfolder of
  // it.
  env_.set("LOCALAPPDATA", path_to_utf8(folder()).c_str());
  fs::create_directories(folder() / "SumatraPDF");
  fs::copy_file(test_engine_path(), folder() / "SumatraPDF" / "sm.exe");
  EXPECT_EQ(find_print_engine(), folder() / "SumatraPDF" / "sm.exe");
}

class PrintFlowWindows : public WindowsTest {
 protected:
  // Each print test installs the engine into the temporary folder and fixes the clock first, so
  // the stored print time equals the value set here.
  void SetUp() override {
    WindowsTest::SetUp();
    use_as_temp();
    ASSERT_TRUE(install_print_engine_file({}));
    shell_.fake_clock.set_now(SystemTime(1'765'000'000'123ms));
    manage_tray_tooltip_refresh(shell_);  // as start-up does, so the watcher's refresh arrives
  }
  // Waits for the print threads so none outlive the fake shell; the expectation fails the test if
  // they do not finish.
  void TearDown() override { EXPECT_TRUE(shell_.wait_for_threads()); }
  // Writes into the same store the program reads, so notification texts come in this language.
  void set_language(const std::string& lang) {
    (*shell_.open_store("app-data.json"))->set("language", lang);
  }
  // An absent key reads as a null Json, which the failure tests compare against.
  Json stored(std::string_view key) {
    auto value = (*shell_.open_store("app-data.json"))->get(key);
    return value ? *value : Json();
  }

  // Initialised at construction, before SetUp runs, so it already exists when SetUp sets its
  // clock.
  FakeShell shell_{folder() / "data"};
};

// The printer name holds a quote and non-ASCII bytes and must reach the engine as one argument,
// with the document path as the fifth.
TEST_F(PrintFlowWindows, AManualPrintIsRecordedAnnouncedAndNotified) {
  set_language("en");
  const std::string document = path_to_utf8(folder() / "A Page.pdf");
  const auto pid = print_and_wait(shell_, document, "B\xC3\xBCro \"2\"");
  ASSERT_FALSE(pid.empty());
  expect_manual_print_reported(shell_, pid, "B\xC3\xBCro \"2\"");
  EXPECT_EQ(stored("last_print_printer"), "B\xC3\xBCro \"2\"");
  // The time set on the fake clock in SetUp, in milliseconds.
  EXPECT_EQ(stored("last_print_time"), 1'765'000'000'123u);
  EXPECT_EQ((*received())["shell"],
            Json({"-print-to", "B\xC3\xBCro \"2\"", "-print-settings", "{}", document}));
}

TEST_F(PrintFlowWindows, AFailedManualPrintOnlyNotifiesWithTheSignedCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "Print task failed, exit code: 3"},
      {"-1073741819", "Print task failed, exit code: -1073741819"},
  };
  set_language("en");
  // The engine reads its exit code from the environment when it starts, so each case starts a new
  // print and waits for it before checking the latest notification.
  for (const auto& [code, text] : cases) {
    env_.set("TAVELIN_TEST_ENGINE_EXIT", code);
    ASSERT_TRUE(print_pdf_async(shell_, "missing.pdf", "Office"));
    ASSERT_TRUE(shell_.wait_for_threads());
    EXPECT_EQ(shell_.calls_of("notification").back(), (ShellCall{"notification", "Tavelin", text, nullptr}));
  }
  // A failure reports only the notification: no event, no tooltip update and no stored printer.
  EXPECT_TRUE(shell_.calls_of("event").empty());
  EXPECT_TRUE(shell_.calls_of("tooltip").empty());
  EXPECT_EQ(stored("last_print_printer"), Json());
}

TEST_F(PrintFlowWindows, AFolderNamedLikeTheEngineIsFoundButCannotStart) {
  // Replaced by a folder of the same name, which the lookup accepts but the process start rejects
  // with the system's error text.
  fs::remove(folder() / "sm.exe");
  fs::create_directory(folder() / "sm.exe");
  set_language("en");
  auto answer = print_pdf_async(shell_, "a.pdf", "Office");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Failed to start print process: ")) << answer.error();
  EXPECT_NE(answer.error().find("(os error "), std::string::npos) << answer.error();
}

// A scheduled print through the scheduler loop, in the zone the tests run in.
class ScheduledPrintWindows : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    // SchedulerTest::SetUp may skip when the zone is not in force; the rest must not run then.
    if (IsSkipped()) return;
    fs::create_directories(program_folder_ / "resources");
    write_text_file(program_folder_ / "resources" / "Nozzle.pdf", "%PDF-1.4");
    // TEMP and TMP both point to a folder with a non-ASCII name, so installing and finding the
    // engine use it whichever variable is read.
    env_.set("TEMP", path_to_utf8(program_folder_).c_str());
    env_.set("TMP", path_to_utf8(program_folder_).c_str());
    env_.set("TAVELIN_TEST_ENGINE_RECORD", path_to_utf8(program_folder_ / "received.json").c_str());
    // Unset so the engine exits with 0 unless a test sets a code.
    env_.set("TAVELIN_TEST_ENGINE_EXIT", nullptr);
    ASSERT_TRUE(install_print_engine_file({}));
    // Resources are looked up beside the executable, so this makes Nozzle.pdf the document the
    // schedule can print.
    shell_.exe = program_folder_ / "tavelin.exe";
  }

  void run_first_cycle() {
    set_stored("scheduler_config",
               scheduler_config_to_value({"Office", "Nozzle.pdf", "10:00", {true}, true}));
    // Ten seconds past the configured 10:00 on a day the config enables, so the first cycle finds
    // the run due.
    shell_.fake_clock.set_now(local_time(2025, 3, 3, 10, 0, 10));  // a Monday
    restore_scheduler(shell_);
    // Waits until the fake clock has seen one sleep and the shell counts one thread, so the cycle
    // has run before the test checks its results.
    ASSERT_TRUE(shell_.fake_clock.wait_for_sleeps(1));
    ASSERT_TRUE(shell_.wait_for_thread_count(1));
  }

  // Declared before program_folder_, which is built from its path; declaration order sets
  // initialisation order.
  TempDir program_;
  const fs::path program_folder_ = program_.path() / path_from_utf8("Programme \xE6\xB5\x8B");
  ScopedEnv env_;
};

TEST_F(ScheduledPrintWindows, ADueRunPrintsAndReportsAsScheduled) {
  run_first_cycle();
  expect_scheduled_print_reported("Nozzle.pdf");
  // The run key joins date, printer, document and time with '|', marking this slot as handled.
  EXPECT_EQ(stored("last_scheduled_run_key"), "2025-03-03|Office|Nozzle.pdf|10:00");
  EXPECT_EQ(stored("last_print_printer"), "Office");
  const auto record = Json::parse(read_text_file(program_folder_ / "received.json"));
  EXPECT_EQ(record["shell"], Json({"-print-to", "Office", "-print-settings", "{}",
                                   path_to_utf8(program_folder_ / "resources" / "Nozzle.pdf")}));
}

TEST_F(ScheduledPrintWindows, AFailedRunOnlyNotifies) {
  set_stored("language", "en");
  env_.set("TAVELIN_TEST_ENGINE_EXIT", "4");
  run_first_cycle();
  EXPECT_EQ(reports(shell_), (std::vector<ShellCall>{{"notification", "Tavelin - Scheduled Print",
                                                "Scheduled print task failed, exit code: 4", nullptr}}));
  EXPECT_EQ(stored("last_print_printer"), Json());
  // The key is stored even after a failed run, so the slot counts as handled either way.
  EXPECT_EQ(stored("last_scheduled_run_key"), "2025-03-03|Office|Nozzle.pdf|10:00");
}

}  // namespace
}  // namespace tavelin::testing
