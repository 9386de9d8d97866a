// The Linux print engine against a private CUPS scheduler: what it prints and the exit code of
// each way a print can end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "helpers/files.h"
#include "helpers/private_cups.h"
#include "helpers/temp_dir.h"
#include "os/process.h"

namespace tavelin::testing {
namespace {

int run_engine(const std::vector<std::string>& args) {
  auto child = spawn_process(ENGINE_PATH, args);
  if (!child) throw std::runtime_error(child.error());
  auto code = child->wait();
  if (!code) throw std::runtime_error(code.error());
  return *code;
}

std::vector<std::string> print_args(const std::string& printer, const std::string& file) {
  return {"-print-to", printer, "-print-settings", "{}", file};
}

class EngineTest : public ::testing::Test {
 protected:
  PrivateCups cups_;
};

TEST_F(EngineTest, PrintsTheDocumentUnchangedOnARawQueue) {
  cups_.add_queue("Office");
  EXPECT_EQ(run_engine(print_args("Office", NOZZLE_PAGE_PATH)), 0);
  const auto printed = cups_.printed("Office");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(read_text_file(printed[0]), read_text_file(NOZZLE_PAGE_PATH));
}

TEST_F(EngineTest, EachWayAJobEndsHasItsExitCode) {
  // The slow queue would take a minute; the engine gives up after a second.
  ::setenv("TAVELIN_ENGINE_TIMEOUT_SECONDS", "1", 1);
  struct Case {
    const char* queue;
    QueueMode mode;
    int code;
  };
  const Case cases[] = {
      {"Aborts", QueueMode::kFail, 4},  {"Cancels", QueueMode::kCancel, 4},
      {"Stops", QueueMode::kStop, 4},   {"Holds", QueueMode::kHold, 4},
      {"Slow", QueueMode::kSlow, 5},
  };
  for (const auto& c : cases) cups_.add_queue(c.queue, c.mode);
  for (const auto& c : cases) {
    EXPECT_EQ(run_engine(print_args(c.queue, NOZZLE_PAGE_PATH)), c.code) << c.queue;
    EXPECT_TRUE(cups_.printed(c.queue).empty()) << c.queue;
  }
  ::unsetenv("TAVELIN_ENGINE_TIMEOUT_SECONDS");
}

TEST_F(EngineTest, RefusesWhatItCannotPrint) {
  cups_.add_queue("Office");
  TempDir temp;
  const auto text_file = temp.path() / "notes.pdf";
  write_text_file(text_file, "just text, not a PDF\n");
  const auto truncated = temp.path() / "cut.pdf";
  write_text_file(truncated, read_text_file(NOZZLE_PAGE_PATH).substr(0, 4000));
  const std::string page = NOZZLE_PAGE_PATH;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {"no arguments", {}, 1},
      {"arguments out of order", {"-print-settings", "{}", "-print-to", "Office", page}, 1},
      {"other settings", {"-print-to", "Office", "-print-settings", "fit", page}, 1},
      {"one argument too many", {"-print-to", "Office", "-print-settings", "{}", page, page}, 1},
      {"an empty printer, never the default one", print_args("", page), 1},
      {"a missing file", print_args("Office", (temp.path() / "absent.pdf").string()), 2},
      {"a folder", print_args("Office", temp.path().string()), 2},
      {"a text file", print_args("Office", text_file.string()), 2},
      {"a cut-off PDF", print_args("Office", truncated.string()), 2},
      {"an unknown printer", print_args("Nowhere", page), 3},
      {"a name that would point elsewhere", print_args("../printers/Office", page), 3},
      // Taken by position: a printer name that looks like an option is still a printer name.
      {"a printer named like an option", print_args("-print-settings", page), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(run_engine(c.args), c.code) << c.what;
  EXPECT_TRUE(cups_.printed("Office").empty());
}

TEST(Engine, WithoutAPrintSystemNothingIsSubmitted) {
  TempDir temp;
  ::setenv("CUPS_SERVER", (temp.path() / "no-such.sock").c_str(), 1);
  EXPECT_EQ(run_engine(print_args("Office", NOZZLE_PAGE_PATH)), 3);
  ::unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace tavelin::testing
