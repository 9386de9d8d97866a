/*
 * Exercises the JSON-backed store that JsonStorePlugin opens by file name inside one data folder.
 * It covers loading, sharing one open store per file, copying values out, and saving as sorted
 * two-space-indented JSON. It also covers recovery from corrupt files, failed saves and killed
 * saves. Most tests open a store, change it through set, call save and compare the exact file
 * text, so the expected strings also pin the format, including the lack of a trailing newline.
 * Tests that need another user or a killed process fork or spawn children and judge only their
 * exit status and the file they leave.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "helpers/files.h"
#include "helpers/temp_dir.h"
#include "shell/json_store.h"

// Passed to posix_spawn so the saver child inherits this process's environment.
extern char** environ;

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder. The data folder under it is not created in advance, so
// tests also cover a store whose folder does not exist yet.
class JsonStoreTest : public ::testing::Test {
 protected:
  fs::path data() const { return temp_.path() / "data"; }
  fs::path file() const { return data() / "app-data.json"; }

  TempDir temp_;
};

TEST_F(JsonStoreTest, AbsentFileIsAnEmptyStoreAndSaveWritesSortedIndentedJson) {
  JsonStorePlugin plugin(data());
  auto store = plugin.open("app-data.json");
  ASSERT_TRUE(store) << store.error();
  // A missing folder and a missing file both give an empty store rather than an error.
  EXPECT_FALSE((*store)->get("language"));

  (*store)->set("zeta", 1);
  (*store)->set("alpha", Json::array({true, "x"}));
  ASSERT_TRUE((*store)->save());
  // Keys come out sorted, alpha before zeta, whatever order set was called in. Nested arrays
  // indent by two more spaces, and the text ends at the closing brace.
  EXPECT_EQ(read_text_file(file()),
            "{\n  \"alpha\": [\n    true,\n    \"x\"\n  ],\n  \"zeta\": 1\n}");
}

TEST_F(JsonStoreTest, OneOpenStorePerFileSharedByEveryCaller) {
  JsonStorePlugin plugin(data());
  auto first = plugin.open("app-data.json");
  auto second = plugin.open("app-data.json");
  ASSERT_TRUE(first && second);
  // open yields a shared handle, so equal pointers show that both calls got the same store object
  // and that a set through one is seen through the other.
  EXPECT_EQ(first->get(), second->get());
  (*first)->set("language", "en");
  EXPECT_EQ((*second)->get("language"), Json("en"));

  auto other = plugin.open("other.json");
  ASSERT_TRUE(other);
  // A different file name gets a store of its own.
  EXPECT_NE(first->get(), other->get());
}

TEST_F(JsonStoreTest, GetGivesACopy) {
  JsonStorePlugin plugin(data());
  auto store = *plugin.open("app-data.json");
  store->set("list", Json::array({1}));
  auto copy = *store->get("list");
  copy.push_back(2);
  // Changing the copied value must not reach the stored array, which still holds only 1.
  EXPECT_EQ(*store->get("list"), Json::array({1}));
}

TEST_F(JsonStoreTest, ExistingFileIsLoaded) {
  write_text_file(file(), R"({"language": "en", "last_print_time": 5})");
  JsonStorePlugin plugin(data());
  auto store = plugin.open("app-data.json");
  ASSERT_TRUE(store);
  EXPECT_EQ((*store)->get("language"), Json("en"));
  EXPECT_EQ((*store)->get("last_print_time"), Json(5));
}

TEST_F(JsonStoreTest, UnparsableFileIsMovedAsideAndTheStoreStartsEmpty) {
  // A truncated object, an empty file, an array and a bare string all count as unparsable, since
  // the top level must be an object. Each input gets its own folder so moved-aside files from
  // earlier inputs are not counted.
  for (const std::string corrupt : {"{\"language\": \"en\"", "", "[1, 2]", "\"text\""}) {
    SCOPED_TRACE(corrupt);
    TempDir temp;
    const fs::path folder = temp.path() / "data";
    write_text_file(folder / "app-data.json", corrupt);

    JsonStorePlugin plugin(folder);
    auto store = plugin.open("app-data.json");
    ASSERT_TRUE(store) << store.error();
    EXPECT_FALSE((*store)->get("language"));

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with("app-data.json.corrupt-")) {
        aside.push_back(entry.path());
      }
    }
    // Exactly one file with the corrupt- prefix must exist, and it holds the bad bytes unchanged.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_text_file(aside[0]), corrupt);  // nothing is lost

    (*store)->set("language", "zh");
    // After recovery the store saves normally under the original name.
    ASSERT_TRUE((*store)->save());
    EXPECT_EQ(read_text_file(folder / "app-data.json"), "{\n  \"language\": \"zh\"\n}");
  }
}

TEST_F(JsonStoreTest, StoreFileThatIsAFolderFailsToOpen) {
  fs::create_directories(file());
  JsonStorePlugin plugin(data());
  auto store = plugin.open("app-data.json");
  // Opening fails rather than moving the folder aside, and the error carries the OS error code.
  // The folder itself is left in place.
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().find("(os error 21)"), std::string::npos) << store.error();
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(JsonStoreTest, DataFolderThatCannotBeCreatedFailsTheSaveAndKeepsTheValues) {
  // A plain file sits where a parent folder must go, so the data folder can never be created.
  // Opening still succeeds because an absent file reads as empty.
  write_text_file(temp_.path() / "blocker", "a file where the folder should be");
  JsonStorePlugin plugin(temp_.path() / "blocker" / "data");
  auto store = plugin.open("app-data.json");
  ASSERT_TRUE(store);
  (*store)->set("language", "en");
  auto saved = (*store)->save();
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("os error 20"), std::string::npos) << saved.error();
  // The failed save leaves the in-memory value in place.
  EXPECT_EQ((*store)->get("language"), Json("en"));
}

TEST_F(JsonStoreTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  JsonStorePlugin plugin(data());
  auto store = *plugin.open("app-data.json");
  store->set("printer", std::string("P\xff\xfe-1"));
  ASSERT_TRUE(store->save());
  // Each of the two invalid bytes becomes U+FFFD, written as EF BF BD, while the valid characters
  // around them are kept.
  EXPECT_EQ(read_text_file(file()), "{\n  \"printer\": \"P\xEF\xBF\xBD\xEF\xBF\xBD-1\"\n}");
}

TEST_F(JsonStoreTest, AnEntryWhoseObjectNamesAMemberTwiceIsReported) {
  write_text_file(file(), R"({
    "config": {"printer": "a", "nested": {"x": 1, "x": 2}, "printer": "b", "document": 1,
               "document": 2},
    "list": [{"k": 1, "k": 2}],
    "replaced": {"k": 1, "k": 2}, "replaced": {"k": 3},
    "plain": {"k": 1}
  })");
  JsonStorePlugin plugin(data());
  auto store = *plugin.open("app-data.json");
  EXPECT_EQ((*store->get("config"))["printer"], "b");  // the parser keeps the last
  // Only members repeated directly inside a top-level entry's object are reported: config lists
  // document and printer, but not the x of its nested object.
  EXPECT_EQ(store->repeated_members("config"), (std::set<std::string>{"document", "printer"}));
  for (const char* key : {"list", "replaced", "plain", "absent"}) {
    // list hides its repeat inside an array element, replaced keeps only its last value, which has
    // no repeat, plain has none, and absent does not exist, so all of them report nothing.
    EXPECT_TRUE(store->repeated_members(key).empty()) << key;
  }
  store->set("config", Json::object());
  // Replacing the entry through set drops its record of repeats.
  EXPECT_TRUE(store->repeated_members("config").empty());
}

// What the user set on the store file survives a save: its mode, a link to it, and a missing
// write bit, which is honoured even by root.
TEST_F(JsonStoreTest, SaveKeepsTheFilesModeAndLinkAndRefusesAReadOnlyFile) {
  // Each call opens a fresh plugin on the path's folder, so the file is read anew before every
  // save.
  const auto saved_text = [&](const fs::path& path) {
    JsonStorePlugin plugin(path.parent_path());
    auto store = *plugin.open(path.filename().string());
    store->set("language", "zh");
    return store->save();
  };
  for (const auto mode : {fs::perms::owner_read | fs::perms::owner_write,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
    write_text_file(file(), "{}");
    fs::permissions(file(), mode);
    ASSERT_TRUE(saved_text(file()));
    // Both 0600 and 0640 survive the save unchanged.
    EXPECT_EQ(fs::status(file()).permissions(), mode);
  }

  const fs::path real = temp_.path() / "dotfiles" / "tavelin.json";
  write_text_file(real, "{}");
  fs::remove(file());
  // A relative link into another folder: the save must write through to the target and keep the
  // link itself.
  fs::create_symlink("../dotfiles/tavelin.json", file());
  ASSERT_TRUE(saved_text(file()));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
  EXPECT_EQ(read_text_file(real), "{\n  \"language\": \"zh\"\n}");

  fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
  const auto refused = saved_text(file());
  // With the target read-only, the save fails with an OS error code instead of replacing the link.
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("(os error 13)"), std::string::npos) << refused.error();
  fs::remove(file());
  write_text_file(file(), "{}");
  fs::permissions(file(), fs::perms::owner_read);
  // A plain read-only file is refused too, and its text stays as it was.
  EXPECT_FALSE(saved_text(file()));
  EXPECT_EQ(read_text_file(file()), "{}");
}

// A save killed half-way leaves its temporary file; the next start clears those whose process
// is gone, and only those.
TEST_F(JsonStoreTest, OpeningRemovesTemporariesOfKilledSaves) {
  // A child that exits at once and is reaped leaves a process id that no running process holds.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::vector<std::string> removed{"app-data.json.tmp-" + std::to_string(gone)};
  // Names of live processes, a suffix that is not a bare number, and temporaries of another store
  // file must all survive.
  const std::vector<std::string> kept{"app-data.json.tmp-" + std::to_string(::getpid()),
                                      "app-data.json.tmp-1",  // init runs
                                      "app-data.json.tmp-x" + std::to_string(gone),
                                      "other.json.tmp-" + std::to_string(gone)};
  for (const auto& name : removed) write_text_file(data() / name, "{");
  for (const auto& name : kept) write_text_file(data() / name, "{");

  JsonStorePlugin plugin(data());
  // Only opening app-data.json triggers the clean-up checked below.
  ASSERT_TRUE(plugin.open("app-data.json"));
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(data() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(data() / name)) << name;
}

// Runs `body` in a child process under an unprivileged user, since root may write anywhere.
// The child's exit code is the result.
int run_as_nobody(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group is switched first, because after setuid the process could no longer change it;
    // failing either switch gives exit code 3.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 4 stands for a child that was killed rather than exiting; 0 and 1 come from the body's result.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST_F(JsonStoreTest, ReadOnlyFileAndReadOnlyFolderFailTheSaveAndKeepTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  const std::string original = "{\n  \"language\": \"en\"\n}";
  write_text_file(file(), original);
  // The unprivileged user must be able to pass through the temporary folder to reach the data
  // folder.
  fs::permissions(temp_.path(), fs::perms::all);
  // The folder and the file both belong to the unprivileged user, so only the permission bits set
  // for each case stop the save.
  ASSERT_EQ(::chown(data().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(file().c_str(), 65534, 65534), 0);

  struct Case {
    const char* name;
    fs::perms folder;
    fs::perms file;
  };
  // One case denies writing the file in a writable folder; the other denies creating anything in
  // the folder while the file stays writable.
  for (const Case c : {Case{"read-only file", fs::perms::owner_all, fs::perms::owner_read},
                       Case{"read-only folder", fs::perms::owner_read | fs::perms::owner_exec,
                            fs::perms::owner_read | fs::perms::owner_write}}) {
    SCOPED_TRACE(c.name);
    fs::permissions(data(), c.folder);
    fs::permissions(file(), c.file);
    const int result = run_as_nobody([&] {
      JsonStorePlugin plugin(data());
      auto store = plugin.open("app-data.json");
      // The body succeeds only if the store read the original value and the save then failed with
      // an OS error code.
      if (!store || (*store)->get("language") != Json("en")) return false;
      (*store)->set("language", "zh");
      auto saved = (*store)->save();
      return !saved && saved.error().find("os error 13") != std::string::npos;
    });
    EXPECT_EQ(result, 0);
    // Checked in the parent after the child ends: the original text must be intact.
    EXPECT_EQ(read_text_file(file()), original);
  }
}

// A saver killed at any moment leaves a whole file: the one before or the one after.
TEST_F(JsonStoreTest, SaverKilledAtRandomMomentsAlwaysLeavesAWholeFile) {
  // The seed is fixed, so every run uses the same sequence of kill delays.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delay_us(500, 30000);
  long last_counter = -1;
  long first = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const std::string folder = data().string();
    // Each saver starts counting one past the last counter seen, so counters found on disk must
    // never go down.
    const std::string start = std::to_string(first);
    char* argv[] = {const_cast<char*>(STORE_SAVER_PATH), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(start.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, STORE_SAVER_PATH, nullptr, nullptr, argv, environ), 0);
    // On a busy machine a flushed save can take longer than any delay below: let the first
    // save land, so that the rounds check something.
    for (int wait = 0; last_counter == -1 && !fs::exists(file()) && wait < 10000; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The kill falls between 0.5 and 30 ms after the spawn, or after the first file appeared.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A saver that finished on its own would make the round prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself";

    if (!fs::exists(file())) {
      // A missing file is allowed only before any save has completed.
      ASSERT_EQ(last_counter, -1) << "a saved file disappeared";
      continue;
    }
    // Parsing without exceptions turns torn text into a discarded value, which fails the object
    // check.
    const Json saved = Json::parse(read_text_file(file()), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << "torn file";
    const long counter = saved.at("counter").get<long>();
    // The filler follows from the counter. For counter 8000 it is 3000 copies of 's', since 2000 +
    // 8000 % 7000 = 3000 and 8000 % 26 = 18; text mixed from two saves would break the match.
    const auto size = static_cast<std::size_t>(2000 + counter % 7000);
    EXPECT_EQ(saved.at("filler"),
              Json(std::string(size, static_cast<char>('a' + counter % 26))));
    EXPECT_GE(counter, last_counter);
    last_counter = counter;
    first = counter + 1;
  }
  EXPECT_GE(last_counter, 0) << "no save finished in any round";
}

}  // namespace
}  // namespace tavelin::testing
