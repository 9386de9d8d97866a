#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "os/result.h"

namespace tavelin {

// A started child process, owned by exactly one holder at a time (a watcher thread, in the
// program). Dropping it releases what the system keeps for it; it never kills the child.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The system's id of the child; 0 for an empty holder.
  std::uint32_t process_id() const { return id_; }

  // Blocks, without a time limit, until the child has ended and gives its exit code; a child
  // ended by a signal gives 128 + the signal's number. Fails when there is no child to wait for
  // (already waited for, or an empty holder) or the system refuses the wait.
  Result<std::int32_t> wait();

 private:
  friend Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                            const std::vector<std::string>& args);
  friend Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                            const std::vector<std::string>& args, int standard_output);
  void release() noexcept;

  std::uint32_t id_ = 0;
  void* handle_ = nullptr;  // the process handle where the system has one (Windows)
  bool reaped_ = true;
};

// Starts `program` with `args` (not counting the program itself), each reaching the child as one
// argument, whatever it holds. The child inherits the environment, the working folder and the
// three standard streams, and no other descriptor or handle of ours; it gets a process group of
// its own and no console window. Fails with the system's error text, or when the program or an
// argument holds a NUL character.
Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                   const std::vector<std::string>& args);

// The same, with the child's standard output going to the descriptor `standard_output` (the
// writing end of a pipe, say) rather than ours. POSIX only.
Result<ChildProcess> spawn_process(const std::filesystem::path& program,
                                   const std::vector<std::string>& args, int standard_output);

}  // namespace tavelin

namespace tavelin {

// This process's own id.
std::uint32_t current_process_id();

// Whether a process with this id runs now (also one of another user). An id can be reused, so
// a yes can be about a newer process; a no is certain.
bool process_is_running(std::uint32_t process_id);

}  // namespace tavelin
