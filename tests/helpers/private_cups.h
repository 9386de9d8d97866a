#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "helpers/temp_dir.h"
#include "os/process.h"

namespace tavelin::testing {

// How a test queue treats every job it gets.
enum class QueueMode { kPrint, kFail, kCancel, kStop, kHold, kSlow };

// A CUPS scheduler of the test's own: its own folder, configuration and socket, never the
// system's. While it lives, this process's CUPS_SERVER names its socket and HOME a private
// folder (so that nothing a test does reaches the user's own CUPS settings); both are put back
// at the end, when the scheduler is stopped by its process id. Test queues are raw queues on a
// test backend that writes each job into a folder of the queue's own, or fails in a chosen way.
// Set it up before the test starts any thread of its own: it changes the environment.
class PrivateCups {
 public:
  PrivateCups();  // throws std::runtime_error when the scheduler does not come up
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;
  ~PrivateCups();

  // Adds an enabled queue that accepts jobs. Throws when the scheduler refuses it.
  void add_queue(const std::string& name, QueueMode mode = QueueMode::kPrint);

  // Stops the queue, as a printer that is switched off leaves it: it keeps accepting jobs and
  // holds them until it is started again. Throws when the scheduler refuses.
  void stop_queue(const std::string& name);
  void start_queue(const std::string& name);

  // The states (IPP job-state values) of the queue's jobs that have not ended, oldest first.
  std::vector<int> waiting_jobs(const std::string& queue) const;
  // Waits up to `limit` until every job of the queue has ended; false when one has not.
  bool wait_until_done(const std::string& queue, std::chrono::milliseconds limit) const;

  // The files the queue has printed so far, oldest job first.
  std::vector<std::filesystem::path> printed(const std::string& queue) const;
  // The folder a queue added here writes its printed jobs into; empty for another name.
  std::filesystem::path output_folder(const std::string& queue) const;

  const std::filesystem::path& socket() const { return socket_; }
  const std::filesystem::path& root() const { return temp_.path(); }

 private:
  void write_configuration() const;
  void stop();
  void wait_until_ready();

  TempDir temp_;
  std::filesystem::path socket_;
  ChildProcess scheduler_;
  std::optional<std::string> saved_server_;
  std::optional<std::string> saved_home_;
  std::map<std::string, std::filesystem::path> output_folders_;  // by queue name
};

}  // namespace tavelin::testing
