// The way to the private folder (engine copy, single-start socket, lock file): every folder the
// program makes or walks into must be one that no other user can change, or that user could put
// a folder of theirs, with an engine of theirs, in the private folder's place. Run as root, with
// `nobody` as the other user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "os/private_folder.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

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

struct WayCase {
  const char* what;
  std::function<void(const fs::path&)> arrange;
  const char* variable;  // the one that names the folder to go under
  const char* value;     // below the test's folder
  const char* refused;   // what the refusal names, below the test's folder; nullptr: made
  const char* reason;
  const char* made_in;   // where the private folder then really is, links resolved
};

void check_way(const WayCase& c) {
  TempDir temp;
  const auto& t = temp.path();
  c.arrange(t);
  ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", nullptr);
  env.set(c.variable, (t / c.value).c_str());
  const auto before = everything_under(t);

  const auto prepared = prepare_private_folder();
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
  EXPECT_EQ(info.st_uid, ::geteuid());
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

}  // namespace
}  // namespace tavelin::testing
