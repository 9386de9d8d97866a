#include "shell/json_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "os/paths.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, int error_number) {
  return std::string(what) + " " + path.string() + ": " + os_error_text(error_number);
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status write_file_durably(const fs::path& target, std::string_view bytes) {
  const fs::path folder = target.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failure(describe("cannot create folder", folder, error.value()));

  // Replacing the file by rename would also replace one the user made read-only.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
    return failure(describe("cannot write", target, errno));
  }

  const fs::path temporary = target.string() + ".tmp-" + std::to_string(::getpid());
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return failure(describe("cannot create", temporary, errno));

  auto fail = [&](std::string_view what, int error_number) {
    fd.close();
    ::unlink(temporary.c_str());
    return failure(describe(what, temporary, error_number));
  };
  if (auto written = write_all(fd.get(), bytes); !written) {
    fd.close();
    ::unlink(temporary.c_str());
    return failure("cannot write " + temporary.string() + ": " + written.error());
  }
  if (::fsync(fd.get()) != 0) return fail("cannot flush", errno);
  if (fd.close() != 0) return fail("cannot close", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    return failure(describe("cannot replace", target, error_number));
  }

  // The rename itself reaches the disk only with the folder.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

Result<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return failure(describe("cannot read", file, errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return failure(describe("cannot read", file, errno));
  return content.str();
}

Status move_aside(const fs::path& file) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const fs::path aside = file.string() + ".corrupt-" + std::to_string(millis);
  if (::rename(file.c_str(), aside.c_str()) != 0) {
    return failure(describe("cannot move aside", file, errno));
  }
  std::fprintf(stderr, "[Store] %s is not a JSON object; kept as %s, starting empty\n",
               file.c_str(), aside.c_str());
  return {};
}

}  // namespace

JsonStore::JsonStore(fs::path file, Json::object_t entries)
    : file_(std::move(file)), entries_(std::move(entries)) {}

std::optional<Json> JsonStore::get(std::string_view key) const {
  std::lock_guard lock(entries_mutex_);
  const auto found = entries_.find(std::string(key));
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::optional<Json>> JsonStore::get_all(
    const std::vector<std::string_view>& keys) const {
  std::lock_guard lock(entries_mutex_);
  std::vector<std::optional<Json>> values;
  for (const auto key : keys) {
    const auto found = entries_.find(std::string(key));
    values.push_back(found == entries_.end() ? std::nullopt : std::optional<Json>(found->second));
  }
  return values;
}

void JsonStore::set(std::string key, Json value) {
  std::lock_guard lock(entries_mutex_);
  entries_[std::move(key)] = std::move(value);
}

void JsonStore::set_all(std::vector<std::pair<std::string, Json>> entries) {
  std::lock_guard lock(entries_mutex_);
  for (auto& [key, value] : entries) entries_[std::move(key)] = std::move(value);
}

Status JsonStore::save() {
  std::lock_guard save_lock(save_mutex_);
  std::string text;
  {
    std::lock_guard lock(entries_mutex_);
    text = dump_pretty(Json(entries_));
  }
  return write_file_durably(file_, text);
}

JsonStorePlugin::JsonStorePlugin(fs::path data_folder) : data_folder_(std::move(data_folder)) {}

Result<std::shared_ptr<JsonStore>> JsonStorePlugin::open(std::string_view file_name) {
  std::lock_guard lock(mutex_);
  if (const auto found = open_.find(file_name); found != open_.end()) return found->second;
  auto loaded = load(data_folder_ / file_name);
  if (!loaded) return loaded;
  open_.emplace(std::string(file_name), *loaded);
  return loaded;
}

Result<std::shared_ptr<JsonStore>> JsonStorePlugin::load(const fs::path& file) {
  std::error_code error;
  const auto status = fs::status(file, error);
  // A path that cannot exist holds nothing yet; saving into it reports the trouble.
  const bool cannot_exist = error == std::errc::no_such_file_or_directory ||
                            error == std::errc::not_a_directory;
  if (error && !cannot_exist) {
    return failure(describe("cannot read", file, error.value()));
  }
  if (!fs::exists(status)) return std::make_shared<JsonStore>(file, Json::object_t{});
  if (fs::is_directory(status)) return failure(describe("cannot read", file, EISDIR));

  auto text = read_file(file);
  if (!text) return failure(text.error());
  Json parsed = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    // Failing every open instead would lose every setting saved from now on.
    if (auto moved = move_aside(file); !moved) return failure(moved.error());
    return std::make_shared<JsonStore>(file, Json::object_t{});
  }
  return std::make_shared<JsonStore>(file, parsed.get<Json::object_t>());
}

}  // namespace tavelin
