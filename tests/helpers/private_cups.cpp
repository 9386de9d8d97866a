/*
 * Runs a private CUPS scheduler for tests. The constructor writes a configuration under a
 * temporary folder, starts cupsd in the foreground on it, points CUPS_SERVER and HOME at private
 * places and waits until the socket answers. Queues are added, paused and resumed through IPP
 * administrative requests, each on a fresh connection. Every queue gets its own output folder,
 * recorded by name so that printed and output_folder can find what its backend wrote. stop kills
 * and reaps the scheduler, puts both variables back and makes the library read its server anew.
 */
#include "helpers/private_cups.h"

#include <cups/cups.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "helpers/files.h"
#include "os/paths.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> current_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// An unset saved value is unset again rather than set to an empty text.
void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

const char* mode_name(QueueMode mode) {
  switch (mode) {
    case QueueMode::kPrint: return "print";
    case QueueMode::kFail: return "fail";
    case QueueMode::kCancel: return "cancel";
    case QueueMode::kStop: return "stop";
    case QueueMode::kHold: return "hold";
    case QueueMode::kSlow: return "slow";
  }
  // Reached only for a value outside the listed enumerators; such a queue then prints.
  return "print";
}

// Backends and filters run as another user: every folder on the way must be traversable.
void make_open_folder(const fs::path& folder) {
  fs::create_directories(folder);
  // Mode 755: the owner may do everything, group and others may list and enter.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

http_t* connect_to(const fs::path& socket) {
  // The socket path serves as host with port 0; the connection blocks, with a 10 second time-out.
  http_t* http = httpConnect2(socket.c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
  if (http == nullptr) throw std::runtime_error("cannot reach the private scheduler");
  return http;
}

// A request about one queue, the first attributes every request needs already in it.
ipp_t* queue_request(ipp_op_t operation, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.c_str());
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// Sends an administrative request about `queue` (and frees it); throws when it is refused.
void administer(const fs::path& socket, ipp_t* request, const std::string& queue) {
  // Owning the request first frees it even when connect_to throws.
  std::unique_ptr<ipp_t, decltype(&ippDelete)> owned(request, ippDelete);
  http_t* http = connect_to(socket);
  // cupsDoRequest consumes the request and returns the answer, which is not needed: the outcome is
  // read from cupsLastError.
  ippDelete(cupsDoRequest(http, owned.release(), "/admin/"));
  httpClose(http);
  // Any status past the successful range counts as a refusal.
  if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    throw std::runtime_error("the private scheduler refused a change to queue " + queue + ": " +
                             cupsLastErrorString());
  }
}

}  // namespace

PrivateCups::PrivateCups()
    : socket_(temp_.path() / "cups.sock"),
      saved_server_(current_env("CUPS_SERVER")),
      saved_home_(current_env("HOME")) {
  // TempDir leaves its folder to the owner only; the scheduler's helpers must pass through it.
  make_open_folder(temp_.path());
  write_configuration();
  const auto etc = temp_.path() / "etc";
  // -f keeps cupsd in the foreground, so the child process is the scheduler itself and stop's
  // signal reaches it.
  auto started = spawn_process("/usr/sbin/cupsd", {"-f", "-c", (etc / "cupsd.conf").string(), "-s",
                                                   (etc / "cups-files.conf").string()});
  if (!started) throw std::runtime_error("cannot start cupsd: " + started.error());
  scheduler_ = std::move(*started);

  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  ::setenv("HOME", (temp_.path() / "home").c_str(), 1);
  // The library keeps the server it read per thread: make this thread read it anew.
  cupsSetServer(nullptr);
  // A constructor that throws runs no destructor, so the environment is put back here.
  try {
    wait_until_ready();
  } catch (...) {
    stop();
    throw;
  }
}

PrivateCups::~PrivateCups() { stop(); }

void PrivateCups::stop() {
  // Never signal pid 0: that would be this whole process group.
  if (scheduler_.process_id() == 0) return;
  ::kill(static_cast<pid_t>(scheduler_.process_id()), SIGTERM);
  (void)scheduler_.wait();
  restore_env("CUPS_SERVER", saved_server_);
  restore_env("HOME", saved_home_);
  cupsSetServer(nullptr);
}

void PrivateCups::write_configuration() const {
  const auto& root = temp_.path();
  for (const char* folder : {"etc", "spool", "tmp", "cache", "state", "log", "home", "out",
                             "bin/backend", "etc/ppd", "etc/ssl"}) {
    make_open_folder(root / folder);
  }
  // Jobs are spooled and temporary files written by other users, so both folders are writable by
  // all; the sticky bit keeps their files apart.
  fs::permissions(root / "spool", fs::perms::all);
  fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
  for (const char* part : {"daemon", "driver", "filter", "notifier", "cgi-bin", "monitor"}) {
    if (fs::exists(fs::path("/usr/lib/cups") / part)) {
      // ServerBin points at bin, so the system's helper programs are linked in beside the test
      // backend.
      fs::create_directory_symlink(fs::path("/usr/lib/cups") / part, root / "bin" / part);
    }
  }
  // The scheduler runs a backend that only its owner may read as root, so that it can write
  // its output wherever the test asks.
  const auto backend = root / "bin/backend/tavtest";
  // The backend's path comes from a build definition of the test target.
  fs::copy_file(TAVELIN_TEST_BACKEND, backend);
  fs::permissions(backend, fs::perms::owner_all);

  // The scheduler listens on the socket only, answers every request, and keeps finished jobs so
  // their states stay visible.
  write_text_file(root / "etc/cupsd.conf",
                  "Listen " + socket_.string() + "\n"
                  "LogLevel warn\n"
                  "Browsing No\n"
                  "BrowseLocalProtocols none\n"
                  "DefaultShared No\n"
                  "WebInterface No\n"
                  "PreserveJobHistory Yes\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
  const auto in = [&](const char* part) { return (root / part).string(); };
  write_text_file(root / "etc/cups-files.conf",
                  "ServerRoot " + in("etc") + "\n"
                  "RequestRoot " + in("spool") + "\n"
                  "TempDir " + in("tmp") + "\n"
                  "CacheDir " + in("cache") + "\n"
                  "StateDir " + in("state") + "\n"
                  "ServerBin " + in("bin") + "\n"
                  "ServerKeychain " + in("etc/ssl") + "\n"
                  "AccessLog " + in("log/access_log") + "\n"
                  "ErrorLog " + in("log/error_log") + "\n"
                  "PageLog " + in("log/page_log") + "\n"
                  "Printcap " + in("state/printcap") + "\n"
                  "FileDevice No\n");
}

// Polls with non-blocking attempts of at most one second each, every 5 ms, for up to 10 seconds;
// on failure the scheduler's error log goes into the message.
void PrivateCups::wait_until_ready() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 0, 1000, nullptr)) {
      httpClose(http);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  throw std::runtime_error("the private CUPS scheduler did not come up: " +
                           read_text_file(temp_.path() / "log/error_log"));
}

// Through IPP rather than lpadmin, which refuses names that are not ASCII; the scheduler takes
// them. A queue without a driver is a raw queue: it keeps each job's bytes.
void PrivateCups::add_queue(const std::string& name, QueueMode mode) {
  // Folders are numbered by the queues recorded so far: the first queue writes into out/0, the
  // second into out/1.
  const auto folder = temp_.path() / "out" / std::to_string(output_folders_.size());
  make_open_folder(folder);
  const std::string device = "tavtest:" + folder.string() + "?mode=" + mode_name(mode);

  ipp_t* request = queue_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, device.c_str());
  ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  // A failing job is aborted at once rather than held: what a job whose printer gave up looks
  // like to the program.
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr,
               "abort-job");
  administer(socket_, request, name);
  // Recorded only once the scheduler has accepted the queue, as administer throws otherwise.
  output_folders_[name] = folder;
}

void PrivateCups::stop_queue(const std::string& name) {
  administer(socket_, queue_request(IPP_OP_PAUSE_PRINTER, name), name);
}

void PrivateCups::start_queue(const std::string& name) {
  administer(socket_, queue_request(IPP_OP_RESUME_PRINTER, name), name);
}

std::vector<int> PrivateCups::waiting_jobs(const std::string& queue) const {
  http_t* http = connect_to(socket_);
  cups_job_t* jobs = nullptr;
  // Jobs of every user, only those not yet ended.
  const int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  httpClose(http);
  if (count < 0) throw std::runtime_error("cannot list the jobs of " + queue);
  std::vector<std::pair<int, int>> found;  // id, state
  for (int i = 0; i < count; ++i) found.emplace_back(jobs[i].id, jobs[i].state);
  cupsFreeJobs(count, jobs);
  // Sorting the (id, state) pairs by id puts the oldest job first.
  std::ranges::sort(found);
  std::vector<int> states;
  for (const auto& job : found) states.push_back(job.second);
  return states;
}

bool PrivateCups::wait_until_done(const std::string& queue,
                                  std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The check comes before the deadline, so a queue with no jobs left gives true even with a zero
  // limit; otherwise it asks again every 20 ms.
  while (!waiting_jobs(queue).empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

fs::path PrivateCups::output_folder(const std::string& queue) const {
  auto found = output_folders_.find(queue);
  // A name never added gives an empty path rather than a folder.
  return found == output_folders_.end() ? fs::path() : found->second;
}

std::vector<fs::path> PrivateCups::printed(const std::string& queue) const {
  std::vector<fs::path> files;
  auto found = output_folders_.find(queue);
  if (found == output_folders_.end()) return files;
  // Only .pdf files count as printed jobs.
  for (const auto& entry : fs::directory_iterator(found->second)) {
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  // job-<id>.pdf: order by the job number, not by text.
  std::ranges::sort(files, [](const fs::path& a, const fs::path& b) {
    // The number follows the four letters of "job-": job-10 sorts after job-9, where text order
    // would put it first.
    return std::stoi(a.stem().string().substr(4)) < std::stoi(b.stem().string().substr(4));
  });
  return files;
}

}  // namespace tavelin::testing
