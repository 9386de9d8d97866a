// The Linux print engine against a private CUPS scheduler: what it prints and the exit code of
// each way a print can end.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "helpers/files.h"
#include "helpers/private_cups.h"
#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "os/process.h"

namespace tavelin::testing {
namespace {

using namespace std::chrono_literals;
using Stopwatch = std::chrono::steady_clock;

struct EngineRun {
  int code = -1;
  std::string error;  // what the engine wrote on standard error
  Stopwatch::duration took{};
};

// Runs the built engine, its standard error going to a file of the run's own.
EngineRun run_engine(const std::vector<std::string>& args) {
  TempDir temp;
  const auto error_file = temp.path() / "stderr";
  std::vector<std::string> shell_args{"-c", "out=$1; shift; exec \"$@\" 2>\"$out\"", "sh",
                                      error_file.string(), ENGINE_PATH};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  const auto started = Stopwatch::now();
  auto child = spawn_process("/bin/sh", shell_args);
  if (!child) throw std::runtime_error(child.error());
  auto code = child->wait();
  if (!code) throw std::runtime_error(code.error());
  return {*code, read_text_file(error_file), Stopwatch::now() - started};
}

std::vector<std::string> print_args(const std::string& printer, const std::string& file) {
  return {"-print-to", printer, "-print-settings", "{}", file};
}

// The engine wrote one line, about its job on `queue`, holding `words`.
void expect_job_line(const EngineRun& run, const std::string& queue, const std::string& words) {
  EXPECT_EQ(std::ranges::count(run.error, '\n'), 1) << run.error;
  EXPECT_TRUE(run.error.starts_with("[sm] job " + queue + "-")) << run.error;
  EXPECT_NE(run.error.find(words), std::string::npos) << run.error;
}

class EngineTest : public ::testing::Test {
 protected:
  PrivateCups cups_;
  ScopedEnv env_;
};

TEST_F(EngineTest, PrintsTheDocumentUnchangedOnARawQueue) {
  cups_.add_queue("Office");
  const EngineRun run = run_engine(print_args("Office", NOZZLE_PAGE_PATH));
  EXPECT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.error, "");
  const auto printed = cups_.printed("Office");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(read_text_file(printed[0]), read_text_file(NOZZLE_PAGE_PATH));
  EXPECT_TRUE(cups_.waiting_jobs("Office").empty());
}

TEST_F(EngineTest, AJobThePrintSystemEndsGives4) {
  env_.set("TAVELIN_ENGINE_TIMEOUT_SECONDS", "10");
  struct Case {
    const char* queue;
    QueueMode mode;
    const char* line;
  };
  const Case cases[] = {
      {"Aborts", QueueMode::kFail, "was aborted by the print system"},
      {"Cancels", QueueMode::kCancel, "was cancelled by the print system"},
  };
  for (const auto& c : cases) cups_.add_queue(c.queue, c.mode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    const EngineRun run = run_engine(print_args(c.queue, NOZZLE_PAGE_PATH));
    EXPECT_EQ(run.code, 4);
    expect_job_line(run, c.queue, c.line);
    EXPECT_LT(run.took, 10s);  // seen as it happens, not at the limit
    EXPECT_TRUE(cups_.printed(c.queue).empty());
  }
}

// A printer that is off, a job held, a printer that stopped on the job or one that is slow: the
// engine waits up to its limit, then leaves the job to the print system and calls it sent.
TEST_F(EngineTest, AJobStillWaitingAtTheLimitIsLeftQueuedAndCalledSent) {
  // Long enough for each backend to have had the job on a busy machine, well short of the slow
  // printer's ten seconds.
  env_.set("TAVELIN_ENGINE_TIMEOUT_SECONDS", "3");
  struct Case {
    const char* queue;
    QueueMode mode;
    bool stopped;
    const char* state;
  };
  const Case cases[] = {
      {"Slow", QueueMode::kSlow, false, "is still processing"},
      {"Off", QueueMode::kPrint, true, "is still pending on a stopped queue after 3 s;"},
      {"Holds", QueueMode::kHold, false, "is still pending-held"},
      {"Stops", QueueMode::kStop, false, "is still pending (printer-stopped)"},
  };
  for (const auto& c : cases) {
    cups_.add_queue(c.queue, c.mode);
    if (c.stopped) cups_.stop_queue(c.queue);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    const EngineRun run = run_engine(print_args(c.queue, NOZZLE_PAGE_PATH));
    EXPECT_EQ(run.code, 0);
    expect_job_line(run, c.queue, c.state);
    EXPECT_LT(run.took, 7s);
    // Never cancelled: the job is still there once the engine has gone.
    EXPECT_EQ(cups_.waiting_jobs(c.queue).size(), 1u);
    EXPECT_TRUE(cups_.printed(c.queue).empty());
  }

  // The slow printer finishes on its own; once the printer that was off comes on, the job the
  // engine left there prints. Each prints the document once.
  cups_.start_queue("Off");
  for (const char* queue : {"Slow", "Off"}) {
    EXPECT_TRUE(cups_.wait_until_done(queue, 15s)) << queue;
    const auto printed = cups_.printed(queue);
    ASSERT_EQ(printed.size(), 1u) << queue;
    EXPECT_EQ(read_text_file(printed[0]), read_text_file(NOZZLE_PAGE_PATH)) << queue;
  }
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
  for (const auto& c : cases) EXPECT_EQ(run_engine(c.args).code, c.code) << c.what;
  EXPECT_TRUE(cups_.printed("Office").empty());
}

TEST(Engine, WithoutAPrintSystemNothingIsSubmitted) {
  TempDir temp;
  ScopedEnv env;
  env.set("CUPS_SERVER", (temp.path() / "no-such.sock").c_str());
  const EngineRun run = run_engine(print_args("Office", NOZZLE_PAGE_PATH));
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(run.error.starts_with("[sm] cannot reach the print system")) << run.error;
}

// A socket that takes connections and never answers: a print system that hangs.
class MuteScheduler {
 public:
  explicit MuteScheduler(const std::filesystem::path& socket_path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0) {
      throw std::runtime_error("cannot listen on " + socket_path.string());
    }
  }
  MuteScheduler(const MuteScheduler&) = delete;
  MuteScheduler& operator=(const MuteScheduler&) = delete;
  ~MuteScheduler() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

TEST(Engine, APrintSystemThatNeverAnswersIsGivenUpAtTheLimit) {
  TempDir temp;
  MuteScheduler mute(temp.path() / "mute.sock");
  ScopedEnv env;
  env.set("CUPS_SERVER", (temp.path() / "mute.sock").c_str());
  env.set("TAVELIN_ENGINE_TIMEOUT_SECONDS", "2");
  const EngineRun run = run_engine(print_args("Office", NOZZLE_PAGE_PATH));
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.error, "[sm] the print system at " + (temp.path() / "mute.sock").string() +
                           " did not answer within 2 s\n");
  EXPECT_GE(run.took, 2s);
  EXPECT_LT(run.took, 5s);  // not the library's own minute
}

}  // namespace
}  // namespace tavelin::testing
