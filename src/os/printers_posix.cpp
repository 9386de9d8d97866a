#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <set>

#include "os/file_handle.h"
#include "os/paths.h"
#include "os/printer_lister.h"
#include "os/printers.h"
#include "os/process.h"

namespace tavelin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kEnumerationFailed = "Failed to enumerate printers via CUPS";

Result<std::vector<std::string>> names_in(const std::string& bytes) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) return failure(kEnumerationFailed);
    names.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return names;
}

}  // namespace

// The listers of one PrinterListings that run now, so that its end can end them. A lister stays
// listed until just before it is reaped: until then its process group cannot be another's, and
// killing it is safe.
class RunningListers {
 public:
  Result<ChildProcess> start(const std::filesystem::path& lister, int output) {
    std::lock_guard lock(mutex_);
    if (stopped_) return failure(kEnumerationFailed);
    auto child = spawn_process(lister, {}, output);
    if (child) running_.insert(static_cast<pid_t>(child->process_id()));
    return child;
  }

  void forget(pid_t lister) {
    std::lock_guard lock(mutex_);
    running_.erase(lister);
  }

  void stop_all() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (const pid_t lister : running_) ::killpg(lister, SIGKILL);
  }

 private:
  std::mutex mutex_;
  std::set<pid_t> running_;
  bool stopped_ = false;
};

namespace {

// One run of the lister, over on every way out: a lister that has not ended when we stop
// waiting for it is killed together with its process group (it has one of its own, so nothing
// it started outlives it either), and reaped.
class ListerRun {
 public:
  ListerRun(ChildProcess child, RunningListers& listers) : child_(std::move(child)), listers_(listers) {}
  ListerRun(const ListerRun&) = delete;
  ListerRun& operator=(const ListerRun&) = delete;
  ~ListerRun() {
    if (ended_) return;
    listers_.forget(id());
    ::killpg(id(), SIGKILL);
    (void)child_.wait();
  }

  // Its exit code, or nothing when it has not ended by `deadline`.
  std::optional<std::int32_t> exit_code_by(Clock::time_point deadline) {
    // Readable once the child has ended; nothing is reaped until we wait. (The system call
    // itself: this C library's header for it cannot be used from C++.) A kernel without it
    // leaves the wait unbounded, as it was: a lister that has closed its output is ending.
    FileHandle ending(static_cast<int>(::syscall(SYS_pidfd_open, child_.process_id(), 0)));
    if (ending.valid() && !readable_by(ending.get(), deadline)) return std::nullopt;
    listers_.forget(id());
    auto code = child_.wait();
    ended_ = true;
    if (!code) return std::nullopt;
    return *code;
  }

 private:
  pid_t id() const { return static_cast<pid_t>(child_.process_id()); }

  ChildProcess child_;
  RunningListers& listers_;
  bool ended_ = false;
};

}  // namespace

PrinterListings::PrinterListings() : running_(std::make_unique<RunningListers>()) {}

PrinterListings::~PrinterListings() = default;

Result<std::vector<std::string>> PrinterListings::names_from(const std::filesystem::path& lister,
                                                             std::chrono::milliseconds time_limit,
                                                             std::size_t max_bytes) {
  const auto deadline = Clock::now() + time_limit;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return failure(kEnumerationFailed);
  FileHandle reading(ends[0]);
  FileHandle writing(ends[1]);
  auto child = running_->start(lister, writing.get());
  writing.close();  // the lister's copy is the only writer left, so its end is the end of input
  if (!child) return failure(kEnumerationFailed);
  ListerRun run(std::move(*child), *running_);

  std::string bytes;
  if (read_to_end(reading.get(), bytes, deadline, max_bytes) != 0) return failure(kEnumerationFailed);
  const auto exit_code = run.exit_code_by(deadline);
  if (!exit_code || *exit_code != 0) return failure(kEnumerationFailed);
  return names_in(bytes);
}

void PrinterListings::stop() { running_->stop_all(); }

namespace {

PrinterListings& program_listings() {
  static PrinterListings listings;
  return listings;
}

}  // namespace

Result<std::vector<std::string>> printer_names_from(const std::filesystem::path& lister,
                                                    std::chrono::milliseconds time_limit, std::size_t max_bytes) {
  return program_listings().names_from(lister, time_limit, max_bytes);
}

void stop_printer_listings() { program_listings().stop(); }

Result<std::vector<std::string>> printer_names() {
  auto program = current_exe_path();
  if (!program) return failure(kEnumerationFailed);
  return printer_names_from(program->parent_path() / kPrinterListerFileName);
}

}  // namespace tavelin
