#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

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

// One run of the lister, over on every way out: a lister that has not ended when we stop
// waiting for it is killed together with its process group (it has one of its own, so nothing
// it started outlives it either), and reaped.
class ListerRun {
 public:
  explicit ListerRun(ChildProcess child) : child_(std::move(child)) {}
  ListerRun(const ListerRun&) = delete;
  ListerRun& operator=(const ListerRun&) = delete;
  ~ListerRun() {
    if (ended_) return;
    ::killpg(static_cast<pid_t>(child_.process_id()), SIGKILL);
    (void)child_.wait();
  }

  // Its exit code, or nothing when it has not ended by `deadline`.
  std::optional<std::int32_t> exit_code_by(Clock::time_point deadline) {
    // Readable once the child has ended; nothing is reaped until we wait. (The system call
    // itself: this C library's header for it cannot be used from C++.) A kernel without it
    // leaves the wait unbounded, as it was: a lister that has closed its output is ending.
    FileHandle ending(static_cast<int>(::syscall(SYS_pidfd_open, child_.process_id(), 0)));
    if (ending.valid() && !readable_by(ending.get(), deadline)) return std::nullopt;
    auto code = child_.wait();
    ended_ = true;
    if (!code) return std::nullopt;
    return *code;
  }

 private:
  ChildProcess child_;
  bool ended_ = false;
};

}  // namespace

Result<std::vector<std::string>> printer_names_from(const std::filesystem::path& lister,
                                                    std::chrono::milliseconds time_limit) {
  const auto deadline = Clock::now() + time_limit;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return failure(kEnumerationFailed);
  FileHandle reading(ends[0]);
  FileHandle writing(ends[1]);
  auto child = spawn_process(lister, {}, writing.get());
  writing.close();  // the lister's copy is the only writer left, so its end is the end of input
  if (!child) return failure(kEnumerationFailed);
  ListerRun run(std::move(*child));

  std::string bytes;
  if (read_to_end(reading.get(), bytes, deadline) != 0) return failure(kEnumerationFailed);
  const auto exit_code = run.exit_code_by(deadline);
  if (!exit_code || *exit_code != 0) return failure(kEnumerationFailed);
  return names_in(bytes);
}

Result<std::vector<std::string>> printer_names() {
  auto program = current_exe_path();
  if (!program) return failure(kEnumerationFailed);
  return printer_names_from(program->parent_path() / kPrinterListerFileName);
}

}  // namespace tavelin
