// Where the program looks for the print engine on each platform, and how it installs the engine
// into a folder of the user's own at start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "helpers/files.h"
#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "os/engine_location.h"
#include "os/private_folder.h"
#include "printer/print_engine.h"
#include "shell/printer_plugin.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// Captures the map by value, so the returned lookup stays valid after the case's Env is gone. A
// name absent from the map reads as nullopt, which is how every table below expresses an unset
// variable.
EnvLookup lookup(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

// Each row gives the variables set and the exact candidate order. First comes a temp-folder
// candidate (TEMP, else TMP when TEMP is unset or not Unicode), then a LOCALAPPDATA candidate,
// then the two fixed Program Files paths, which end every row whatever the environment holds.
TEST(EngineCandidates, WindowsTable) {
  const std::string pf = "C:\\Program Files\\SumatraPDF\\sm.exe";
  const std::string pf86 = "C:\\Program Files (x86)\\SumatraPDF\\sm.exe";
  struct Case {
    const char* what;
    Env env;
    std::vector<std::string> expected;
  };
  // The trailing-backslash row shows plain string joining: "C:\T\" followed by "\sm.exe" gives
  // "C:\T\\sm.exe", with no path normalisation.
  const Case cases[] = {
      {"nothing set", {}, {pf, pf86}},
      {"TEMP first, TMP then unused",
       {{"TEMP", "C:\\T"}, {"TMP", "C:\\U"}, {"LOCALAPPDATA", "C:\\L"}},
       {"C:\\T\\sm.exe", "C:\\L\\SumatraPDF\\sm.exe", pf, pf86}},
      {"TMP when TEMP is unset", {{"TMP", "C:\\U"}}, {"C:\\U\\sm.exe", pf, pf86}},
      {"TMP when TEMP is not Unicode", {{"TEMP", "C:\\\xff"}, {"TMP", "C:\\U"}},
       {"C:\\U\\sm.exe", pf, pf86}},
      {"a trailing backslash is kept", {{"TEMP", "C:\\T\\"}}, {"C:\\T\\\\sm.exe", pf, pf86}},
      {"LOCALAPPDATA not Unicode", {{"LOCALAPPDATA", "C:\\\xc3"}}, {pf, pf86}},
      {"ProgramFiles is never consulted", {{"ProgramFiles", "D:\\Apps"}}, {pf, pf86}},
  };
  // The row's name is streamed into the message so a failing row can be told apart, and EXPECT_EQ
  // keeps going so every row is checked.
  for (const auto& c : cases) {
    EXPECT_EQ(windows_engine_candidates(lookup(c.env)), c.expected) << c.what;
  }
}

// The runtime-folder engine leads only when XDG_RUNTIME_DIR is set. TMPDIR never adds a candidate
// in either row, so the two installed paths are all that is left without it.
TEST(EngineCandidates, LinuxTable) {
  const std::string usr = "/usr/lib/tavelin/sm.exe";
  const std::string local = "/usr/local/lib/tavelin/sm.exe";
  struct Case {
    const char* what;
    Env env;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the private folder first", {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/t"}},
       {"/run/user/1000/tavelin/sm.exe", usr, local}},
      {"without one, only the installed engines", {{"TMPDIR", "/scratch"}}, {usr, local}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linux_engine_candidates(lookup(c.env)), c.expected) << c.what;
  }
}

// The order of preference is XDG_RUNTIME_DIR/tavelin, then XDG_CACHE_HOME, then HOME/.cache, and
// an empty value is skipped as if unset. TMPDIR alone yields no place at all.
TEST(PrivateFolder, LinuxPlaceIsInsideAFolderOfTheUsersOwn) {
  struct Case {
    const char* what;
    Env env;
    std::optional<std::string> folder;
    // Whether the installer may create missing folders above the private one. It is expected false
    // only for the runtime place, where the runtime folder itself must already exist.
    bool make_parents;
  };
  const Case cases[] = {
      {"the runtime folder first",
       {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/home/u"}},
       "/run/user/1000/tavelin", false},
      {"else the cache folder, made if missing", {{"XDG_CACHE_HOME", "/c"}, {"HOME", "/home/u"}},
       "/c/com.morvek.tavelin", true},
      {"else the home folder's cache folder", {{"HOME", "/home/u"}, {"TMPDIR", "/t"}},
       "/home/u/.cache/com.morvek.tavelin", true},
      {"empty values count as unset", {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.cache/com.morvek.tavelin", true},
      {"never the shared temporary folder", {{"TMPDIR", "/t"}}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto place = linux_private_folder_place(lookup(c.env));
    // ASSERT ends the test at the first row whose presence disagrees. Otherwise *c.folder below
    // could dereference an empty optional.
    ASSERT_EQ(place.has_value(), c.folder.has_value()) << c.what;
    // With no place there is nothing more to compare, so the make_parents value of such a row is
    // never checked.
    if (!place) continue;
    EXPECT_EQ(place->folder, *c.folder) << c.what;
    EXPECT_EQ(place->make_parents, c.make_parents) << c.what;
  }
}

// The real lookup and installer, run on a runtime folder of the test's own.
class EngineInstall : public ::testing::Test {
 protected:
  // Points XDG_RUNTIME_DIR at a folder under the test's TempDir that is not created here, so each
  // test decides whether it exists. The shipped engine is a shell script placed in the
  // executable's folder, where the installer looks for it.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    write_text_file(executable().parent_path() / "sm.exe", "#!/bin/sh\nexit 0\n");
  }
  // Removes the variable so later tests in this process do not see this fixture's temporary
  // folder.
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  fs::path runtime() const { return temp_.path() / "run"; }
  fs::path folder() const { return runtime() / "tavelin"; }
  // Only a path, never written as a file: the installer is handed it and finds sm.exe in its
  // parent folder.
  fs::path executable() const { return temp_.path() / "app" / "tavelin"; }

  // Owns the whole tree used by a test: the runtime folder, the private folder and the app folder
  // all lie under it.
  TempDir temp_;
};

TEST_F(EngineInstall, CopiesTheShippedEngineIntoAPrivateFolder) {
  fs::create_directories(runtime());
  // The runtime folder exists, so the installer only has to create the tavelin folder inside it.
  ASSERT_TRUE(install_print_engine_file(executable()));
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  // Masking st_mode with 0777 drops the file-type bits, so both the folder and the engine must be
  // exactly owner-only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder() / "sm.exe").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(read_text_file(folder() / "sm.exe"), "#!/bin/sh\nexit 0\n");
  // The runtime candidate is first on Linux, so the lookup now returns the installed copy rather
  // than an installed system engine.
  EXPECT_EQ(find_print_engine(), folder() / "sm.exe");

  // A second start replaces the old engine and leaves nothing else behind; a folder of ours
  // that others could enter is closed again.
  write_text_file(executable().parent_path() / "sm.exe", "new engine");
  // Opens the private folder to everyone, so the second install has to tighten it back to
  // owner_all.
  fs::permissions(folder(), fs::perms::all);
  ASSERT_TRUE(install_print_engine_file(executable()));
  EXPECT_EQ(read_text_file(folder() / "sm.exe"), "new engine");
  // Exactly one entry: replacing the engine leaves nothing beside sm.exe.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
}

TEST_F(EngineInstall, RefusesAFolderItCannotTrust) {
  fs::create_directories(runtime());
  const auto elsewhere = temp_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  // The private folder's path is a link to a folder elsewhere. The install must refuse it and
  // write nothing through the link.
  fs::create_directory_symlink(elsewhere, folder());
  auto refused = install_print_engine_file(executable());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("link"), std::string::npos) << refused.error();
  EXPECT_FALSE(fs::exists(elsewhere / "sm.exe"));

  // Replaces the link with a real folder, then hands it to another owner. This time the refusal
  // must name the other user.
  fs::remove(folder());
  fs::create_directory(folder());
  ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0) << "the tests run as root";
  refused = install_print_engine_file(executable());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("another user"), std::string::npos) << refused.error();
}

// There are two independent failures: no engine beside the executable, and a missing runtime
// folder that the installer may not create because make_parents is false for that place.
TEST_F(EngineInstall, FailsWithoutTheShippedEngineOrAFolderToWriteIn) {
  fs::create_directories(runtime());
  fs::remove(executable().parent_path() / "sm.exe");
  EXPECT_FALSE(install_print_engine_file(executable()));

  write_text_file(executable().parent_path() / "sm.exe", "engine");
  fs::remove(runtime());  // the folder above the engine folder is not created
  EXPECT_FALSE(install_print_engine_file(executable()));
}

TEST_F(EngineInstall, StartUpEndsWithGagalWhenTheEngineCannotBeInstalled) {
  // EXPECT_EXIT runs the start-up in a child process. SetUp never creates the runtime folder, so
  // the install fails and the child must exit with code 101, printing text that matches Gagal.
  EXPECT_EXIT(install_printer_plugin(executable()), ::testing::ExitedWithCode(101), "Gagal");
}

TEST_F(EngineInstall, AnythingAtTheCandidatePathCountsAsTheEngine) {
  // Nothing is installed yet, so the lookup fails with kEngineNotFoundText.
  EXPECT_EQ(find_print_engine(), failure(std::string(kEngineNotFoundText)))
      << "assumes no engine under /usr/lib/tavelin or /usr/local/lib/tavelin";
  // A directory named sm.exe satisfies the lookup. It checks only that something exists at the
  // candidate path, not what it is.
  fs::create_directories(folder() / "sm.exe");
  EXPECT_EQ(find_print_engine(), folder() / "sm.exe");
}

// Without a runtime folder, a folder that another user made first under the shared temporary
// folder, where the program once looked, neither stops the start nor receives the engine.
TEST(PrivateFolder, NoOtherUserCanTakeItFirst) {
  TempDir temp;
  ScopedEnv env;
  // Unset so that the cache-folder place is chosen.
  env.set("XDG_RUNTIME_DIR", nullptr);
  env.set("XDG_CACHE_HOME", (temp.path() / "home" / ".cache").c_str());
  env.set("TMPDIR", (temp.path() / "tmp").c_str());
  // A folder in the shared temporary folder named with this user's id, owned by another user. The
  // install must neither fail because of it nor write into it.
  const auto taken = temp.path() / "tmp" / ("tavelin-" + std::to_string(::geteuid()));
  fs::create_directories(taken);
  ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0) << "the tests run as root";
  write_text_file(temp.path() / "app" / "sm.exe", "engine");

  auto installed = install_print_engine_file(temp.path() / "app" / "tavelin");
  ASSERT_TRUE(installed) << installed.error();
  const auto folder = temp.path() / "home" / ".cache" / "com.morvek.tavelin";
  EXPECT_EQ(find_print_engine(), folder / "sm.exe");
  EXPECT_EQ(read_text_file(folder / "sm.exe"), "engine");
  // Both the .cache folder made as a missing parent and the private folder inside it must be
  // owner-only.
  for (const auto& made : {folder.parent_path(), folder}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  EXPECT_TRUE(fs::is_empty(taken));
}

// The owner given to files and folders that stand for another user's. Changing an owner to it
// needs root.
constexpr uid_t kNobody = 65534;

// One row of the start test: a change made after a good install, and the text a refused start must
// contain.
struct EngineCase {
  const char* what;
  // After the installation, with the cache folder, the private folder in it and the text of the
  // other user's engine.
  std::function<void(const fs::path&, const fs::path&, const std::string&)> change;
  const char* refusal;  // nullptr: our engine runs
};

// Writes an executable owned by kNobody: owner rwx, while group and others may only execute. If it
// ran, it would write "theirs" into the marker file.
void put_theirs(const fs::path& engine, const std::string& text) {
  write_text_file(engine, text);
  fs::permissions(engine, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  ASSERT_EQ(::chown(engine.c_str(), kNobody, kNobody), 0) << "the tests run as root";
}

// Moves the installed folder aside rather than deleting it, then makes a folder of the same name
// owned by kNobody holding their engine. The path the lookup returns is unchanged, so only the
// checks at start can notice.
void put_their_folder(const fs::path& folder, const std::string& theirs) {
  fs::rename(folder, folder.parent_path() / "moved");
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  put_theirs(folder / "sm.exe", theirs);
}

// Each engine script writes "ours" or "theirs" into the marker file ran. The marker's content
// shows which program actually ran, and its absence shows that nothing ran.
void check_engine_start(const EngineCase& c) {
  TempDir temp;
  ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", nullptr);
  const auto cache = temp.path() / "home" / ".cache";
  env.set("XDG_CACHE_HOME", cache.c_str());
  const auto ran = temp.path() / "ran";
  write_text_file(temp.path() / "app" / "sm.exe", "#!/bin/sh\necho ours > '" + ran.string() + "'\n");
  ASSERT_TRUE(install_print_engine_file(temp.path() / "app" / "tavelin"));
  const auto folder = cache / "com.morvek.tavelin";
  c.change(cache, folder, "#!/bin/sh\necho theirs > '" + ran.string() + "'\n");

  const auto engine = find_print_engine();
  // The lookup still returns the private-folder path in every row, so any refusal has to come from
  // start_print_process, not from the lookup.
  ASSERT_EQ(engine, folder / "sm.exe");
  auto started = start_print_process(*engine, "Office", "page.pdf");
  // nullptr in refusal means no refusal is expected: our engine must start, exit 0 and leave
  // "ours" in the marker.
  if (!c.refusal) {
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->wait(), 0);
    EXPECT_EQ(read_text_file(ran), "ours\n");
    return;
  }
  // A process that started despite an expected refusal is waited for first, so the marker can be
  // read in the failure message.
  if (started) started->wait();
  ASSERT_FALSE(started) << "started; it wrote: " << read_text_file(ran);
  EXPECT_NE(started.error().find(c.refusal), std::string::npos) << started.error();
  // The refusal must come before anything runs, so not even their script may have left a marker.
  EXPECT_FALSE(fs::exists(ran));
}

// The engine a print starts is the one this user installed. A swap that another user could
// make once a folder was opened to them after the installation is refused before anything runs;
// so is an engine that is no plain file of the user's alone.
TEST(EngineStart, RunsOnlyTheEngineThisUserInstalled) {
  const EngineCase cases[] = {
      {"nothing changed", [](auto&, auto&, auto&) {}, nullptr},
      {"the cache folder opened to others, then another user's folder in the private one's place",
       [](const fs::path& cache, const fs::path& folder, const std::string& theirs) {
         // Also opens the cache folder above the private one. The expected text names .cache
         // rather than the folder's owner, so the check on the folder above is reported first.
         fs::permissions(cache, fs::perms::all);
         put_their_folder(folder, theirs);
       },
       ".cache can be written by other users"},
      {"another user's folder in the private one's place",
       [](auto&, const fs::path& folder, const std::string& theirs) { put_their_folder(folder, theirs); },
       "com.morvek.tavelin belongs to another user"},
      {"the private folder opened to others, then the engine replaced by another user's",
       [](auto&, const fs::path& folder, const std::string& theirs) {
         fs::permissions(folder, fs::perms::all);
         fs::remove(folder / "sm.exe");
         // The engine is swapped for kNobody's, inside a private folder that others can write.
         put_theirs(folder / "sm.exe", theirs);
       },
       "com.morvek.tavelin can be written by other users"},
      {"the engine replaced by a link to another program",
       [](const fs::path& cache, const fs::path& folder, const std::string& theirs) {
         // The other program is placed in the cache folder, and sm.exe becomes a link to it. The
         // start must refuse the link itself.
         put_theirs(cache / "theirs", theirs);
         fs::remove(folder / "sm.exe");
         fs::create_symlink(cache / "theirs", folder / "sm.exe");
       },
       "sm.exe is a link"},
      {"the engine opened to others' writing",
       [](auto&, const fs::path& folder, auto&) { fs::permissions(folder / "sm.exe", fs::perms::all); },
       "sm.exe is not this user's alone"},
  };
  // check_engine_start does not take the row's name, so SCOPED_TRACE adds it to every failure
  // raised inside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    check_engine_start(c);
  }
}

}  // namespace
}  // namespace tavelin::testing
