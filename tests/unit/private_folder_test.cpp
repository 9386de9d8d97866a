// The way to the private folder (engine copy, single-start socket, lock file): every folder the
// program makes or walks into must be one that no other user can change, or that user could put
// a folder of theirs, with an engine of theirs, in the private folder's place. Run as root, with
// `nobody` as the other user, or as the user where root could go anywhere.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "os/file_handle.h"
#include "os/private_folder.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uid_t kRoot = 0;

void make_folder(const fs::path& path, mode_t mode, uid_t owner = ::geteuid()) {
  fs::create_directories(path);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path << ": the tests run as root";
}

void make_link(const fs::path& path, const fs::path& target, uid_t owner = ::geteuid()) {
  fs::create_directory_symlink(target, path);
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

// Everything under `root`, links not followed: a refused way must leave it as it was.
std::set<fs::path> everything_under(const fs::path& root) {
  std::set<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) found.insert(entry.path());
  return found;
}

// prepare_private_folder as `user`: in a child process that drops to that user first when it is
// not this process's, since root passes through any folder.
Result<std::filesystem::path> prepare_as(uid_t user) {
  if (user == ::geteuid()) return prepare_private_folder();
  int ends[2];
  if (::pipe(ends) != 0) return failure("no pipe");
  FileHandle answer(ends[0]);
  FileHandle said(ends[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    answer.close();
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(3);
    const auto prepared = prepare_private_folder();
    const std::string text = prepared ? "made " + prepared->string() : prepared.error();
    ::_exit(::write(said.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  said.close();
  std::string text;
  read_to_end(answer.get(), text);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failure("the child as " + std::to_string(user) + " failed");
  if (text.starts_with("made ")) return std::filesystem::path(text.substr(5));
  return failure(text);
}

struct WayCase {
  const char* what;
  std::function<void(const fs::path&)> arrange;
  const char* variable;  // the one that names the folder to go under
  const char* value;     // below the test's folder
  const char* refused;   // what the refusal names, below the test's folder; nullptr: made
  const char* reason;
  const char* made_in;   // where the private folder then really is, links resolved
};

// As `user`, whose own the test's folder is.
void check_way(const WayCase& c, uid_t user = ::geteuid()) {
  TempDir temp;
  const auto& t = temp.path();
  ASSERT_EQ(::chown(t.c_str(), user, user), 0);
  ASSERT_EQ(::chmod(t.c_str(), 0755), 0);
  c.arrange(t);
  ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", nullptr);
  env.set(c.variable, (t / c.value).c_str());
  const auto before = everything_under(t);

  const auto prepared = prepare_as(user);
  if (c.refused) {
    ASSERT_FALSE(prepared) << "made " << *prepared;
    EXPECT_EQ(prepared.error(),
              (t / c.refused).string() + " " + c.reason + ", so nothing private can be kept under it");
    EXPECT_EQ(everything_under(t), before) << "something was made on a refused way";
    return;
  }
  ASSERT_TRUE(prepared) << prepared.error();
  const auto made = t / c.made_in / fs::path(*prepared).filename();
  EXPECT_TRUE(fs::equivalent(*prepared, made)) << *prepared;
  struct stat info {};
  ASSERT_EQ(::lstat(made.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, user);
}

TEST(PrivateFolderWay, RefusedWhereAnotherUserCouldChangeIt) {
  const WayCase cases[] = {
      {"all fine: a home of the user's own, its cache folder made",
       [](const fs::path& t) { make_folder(t / "home", 0755); }, "XDG_CACHE_HOME", "home/.cache", nullptr,
       nullptr, "home/.cache"},
      {"a parent writable by others",
       [](const fs::path& t) { make_folder(t / "shared", 0777); }, "XDG_CACHE_HOME", "shared/cache",
       "shared", "can be written by other users", nullptr},
      {"a parent writable by its group",
       [](const fs::path& t) { make_folder(t / "shared", 0775); }, "XDG_CACHE_HOME", "shared/cache",
       "shared", "can be written by other users", nullptr},
      {"a sticky folder writable by all, then a folder the user makes",
       [](const fs::path& t) { make_folder(t / "tmp", 01777); }, "XDG_CACHE_HOME", "tmp/a/cache", nullptr,
       nullptr, "tmp/a/cache"},
      {"a sticky folder writable by all, then one another user made first",
       [](const fs::path& t) {
         make_folder(t / "tmp", 01777);
         make_folder(t / "tmp" / "cache", 0777, kNobody);
       },
       "XDG_CACHE_HOME", "tmp/cache", "tmp/cache", "belongs to another user", nullptr},
      {"a folder of another user on the way, closed to others",
       [](const fs::path& t) {
         make_folder(t / "other", 0755, kNobody);
         make_folder(t / "other" / "cache", 0700);
       },
       "XDG_CACHE_HOME", "other/cache", "other", "belongs to another user", nullptr},
      {"a runtime folder inside a folder writable by others",
       [](const fs::path& t) {
         make_folder(t / "shared", 0777);
         make_folder(t / "shared" / "run", 0700);
       },
       "XDG_RUNTIME_DIR", "shared/run", "shared", "can be written by other users", nullptr},
      {"a link on the way, in a folder of the user's, to one of the user's",
       [](const fs::path& t) {
         make_folder(t / "home", 0755);
         make_folder(t / "disk" / "cache", 0700);
         make_link(t / "home" / ".cache", t / "disk" / "cache");
       },
       "XDG_CACHE_HOME", "home/.cache", nullptr, nullptr, "disk/cache"},
      {"a link on the way, relative and through its folder's parent",
       [](const fs::path& t) {
         make_folder(t / "home", 0755);
         make_folder(t / "disk", 0755);
         make_link(t / "home" / ".cache", "../disk/cache");
       },
       "XDG_CACHE_HOME", "home/.cache", nullptr, nullptr, "disk/cache"},
      {"a link on the way to a folder writable by others",
       [](const fs::path& t) {
         make_folder(t / "home", 0755);
         make_folder(t / "shared", 0777);
         make_link(t / "home" / ".cache", t / "shared");
       },
       "XDG_CACHE_HOME", "home/.cache/cache", "shared", "can be written by other users", nullptr},
      {"a link of another user's in a sticky folder writable by all",
       [](const fs::path& t) {
         make_folder(t / "tmp", 01777);
         make_folder(t / "home" / ".cache", 0700);
         make_link(t / "tmp" / "cache", t / "home" / ".cache", kNobody);
       },
       "XDG_CACHE_HOME", "tmp/cache", "tmp/cache", "is a link that another user can change", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    check_way(c);
  }
}

// What only root could change is as safe as the user's own, and passing through a folder needs no
// right to list it.
TEST(PrivateFolderWay, AsAUserRootsFoldersOnTheWayAreTrusted) {
  if (::geteuid() != kRoot) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  const WayCase cases[] = {
      {"a root's folder one may only pass through, as some keep the homes' parent",
       [](const fs::path& t) {
         make_folder(t / "homes", 0711, kRoot);
         make_folder(t / "homes" / "user", 0700, kNobody);
       },
       "XDG_CACHE_HOME", "homes/user/.cache", nullptr, nullptr, "homes/user/.cache"},
      {"a root's runtime folder one may only pass through",
       [](const fs::path& t) {
         make_folder(t / "run", 0711, kRoot);
         make_folder(t / "run" / "user", 0700, kNobody);
       },
       "XDG_RUNTIME_DIR", "run/user", nullptr, nullptr, "run/user"},
      {"a root's folder in a sticky folder writable by all",
       [](const fs::path& t) {
         make_folder(t / "tmp", 01777, kRoot);
         make_folder(t / "tmp" / "shared", 0755, kRoot);
         make_folder(t / "tmp" / "shared" / "user", 0700, kNobody);
       },
       "XDG_CACHE_HOME", "tmp/shared/user/cache", nullptr, nullptr, "tmp/shared/user/cache"},
      {"a root's link in a sticky folder writable by all",
       [](const fs::path& t) {
         make_folder(t / "tmp", 01777, kRoot);
         make_folder(t / "home" / ".cache", 0700, kNobody);
         make_link(t / "tmp" / "cache", t / "home" / ".cache", kRoot);
       },
       "XDG_CACHE_HOME", "tmp/cache", nullptr, nullptr, "home/.cache"},
      {"a root's folder in a sticky folder, writable by others itself",
       [](const fs::path& t) {
         make_folder(t / "tmp", 01777, kRoot);
         make_folder(t / "tmp" / "shared", 0777, kRoot);
       },
       "XDG_CACHE_HOME", "tmp/shared/cache", "tmp/shared", "can be written by other users", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    check_way(c, kNobody);
  }
}

}  // namespace
}  // namespace tavelin::testing
