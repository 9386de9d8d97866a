#include "os/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csignal>

#include "os/paths.h"

extern char** environ;

namespace tavelin {
namespace {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// posix_spawn's attribute and file-action records, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;

  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

constexpr int kOurStandardOutput = -1;

// The child starts in a process group of its own (a terminal's Ctrl+C meant for us does not
// reach it), with no blocked signals and every signal at its default action, whatever the
// calling thread had, and with every descriptor above the standard three closed: libraries
// may open descriptors without close-on-exec.
int prepare(SpawnSetup& setup, int standard_output) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (int error = posix_spawnattr_setflags(&setup.attributes, flags)) return error;
  if (int error = posix_spawnattr_setpgroup(&setup.attributes, 0)) return error;
  if (int error = posix_spawnattr_setsigmask(&setup.attributes, &none)) return error;
  if (int error = posix_spawnattr_setsigdefault(&setup.attributes, &all)) return error;
  if (standard_output != kOurStandardOutput) {
    if (int error = posix_spawn_file_actions_adddup2(&setup.actions, standard_output, STDOUT_FILENO)) {
      return error;
    }
  }
  return posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
}

}  // namespace

// A child that was never waited for is reaped now if it has already ended; one still running
// stays the system's until it ends, as a child of a program that never waits for it would.
void ChildProcess::release() noexcept {
  if (!reaped_ && id_ != 0) {
    int status = 0;
    ::waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
  }
  reaped_ = true;
}

Result<std::int32_t> ChildProcess::wait() {
  if (reaped_ || id_ == 0) return failure(os_error_text(ECHILD));
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(static_cast<pid_t>(id_), &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return failure(os_error_text(errno));
  reaped_ = true;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                   const std::vector<std::string>& args) {
  return spawn_process(program, args, kOurStandardOutput);
}

Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                   const std::vector<std::string>& args, int standard_output) {
  if (holds_nul(program.native())) return failure("the program path holds a NUL character");
  for (const auto& arg : args) {
    if (holds_nul(arg)) return failure("an argument holds a NUL character");
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (int error = prepare(setup, standard_output)) return failure(os_error_text(error));
  pid_t pid = 0;
  if (int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                argv.data(), environ)) {
    return failure(os_error_text(error));
  }
  ChildProcess child;
  child.id_ = static_cast<std::uint32_t>(pid);
  child.reaped_ = false;
  return child;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool process_is_running(std::uint32_t process_id) {
  if (process_id == 0 || process_id > static_cast<std::uint32_t>(INT32_MAX)) return false;
  // Signal 0 checks only; EPERM means the process exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(process_id), 0) == 0 || errno == EPERM;
}

}  // namespace tavelin
