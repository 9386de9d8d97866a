// Replacing a file whole, with the switches the store, the start-with-login entry and the engine
// installer set. The store's own use is checked in json_store_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "helpers/files.h"
#include "helpers/temp_dir.h"
#include "os/atomic_file.h"
#include "os/process.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

// Every test runs under umask 077, which would strip the group and others bits from files created
// plainly, so the modes seen afterwards show that the code sets them itself; TearDown puts the old
// umask back.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override { old_umask_ = ::umask(077); }
  void TearDown() override { ::umask(old_umask_); }

  // The first test never creates "folder", so a replacement into a missing parent folder is
  // expected to create it.
  fs::path file() const { return temp_.path() / "folder" / "file"; }
  // Sorted names in the target's folder, used to show that no temporary file is left beside the
  // target.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }

  TempDir temp_;
  mode_t old_umask_ = 0;
};

TEST_F(AtomicFileTest, NewFilesGetExactlyTheirModeWhateverTheUmask) {
  ASSERT_TRUE(replace_file_atomically(file(), "one"));
  // A new file gets 0644 by default even under umask 077.
  EXPECT_EQ(fs::status(file()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  // The engine installer's switches: its own mode each time, whatever was there.
  AtomicFileOptions engine;
  // With keep_mode off the existing file's 0644 is not carried over, and new_file_mode's 0700
  // applies instead.
  engine.new_file_mode = fs::perms::owner_all;
  engine.keep_mode = false;
  ASSERT_TRUE(replace_file_atomically(file(), "two", engine));
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(read_text_file(file()), "two");
  // Only "file" remains, with no leftover ".tmp-" file.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFileTest, WithoutFollowingALinkTheLinkItselfIsReplaced) {
  const fs::path elsewhere = temp_.path() / "elsewhere";
  write_text_file(elsewhere, "theirs");
  fs::create_directories(file().parent_path());
  fs::create_symlink(elsewhere, file());

  AtomicFileOptions options;
  // With follow_symlink off the link itself becomes a regular file, while its former target keeps
  // its contents.
  options.follow_symlink = false;
  ASSERT_TRUE(replace_file_atomically(file(), "ours", options));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file())));
  EXPECT_EQ(read_text_file(file()), "ours");
  EXPECT_EQ(read_text_file(elsewhere), "theirs");
}

TEST_F(AtomicFileTest, AReadOnlyFileIsReplacedOnlyWhenAllowed) {
  write_text_file(file(), "old");
  fs::permissions(file(), fs::perms::owner_read);
  // By default a read-only target is refused and left as it was.
  EXPECT_FALSE(replace_file_atomically(file(), "new"));
  EXPECT_EQ(read_text_file(file()), "old");

  AtomicFileOptions options;
  options.refuse_read_only = false;
  ASSERT_TRUE(replace_file_atomically(file(), "new", options));
  EXPECT_EQ(read_text_file(file()), "new");
  // With the refusal turned off, the old read-only mode carries over to the new file under the
  // default options.
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read);  // the mode is kept
}

TEST_F(AtomicFileTest, AFailedReplacementLeavesTheTargetAndNoTemporary) {
  // The target is a non-empty folder. The replacement must fail with an error naming the path,
  // leave the folder in place and leave no temporary file.
  fs::create_directories(file() / "inside");  // a folder cannot be replaced by a file
  const auto replaced = replace_file_atomically(file(), "new");
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().find(file().string()), std::string::npos) << replaced.error();
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFileTest, ALinkChainEndsAtItsFileOrIsRefusedWhenItLoops) {
  fs::create_directories(file().parent_path());
  // A relative link resolves against the folder the link sits in: file → second in the same folder
  // → ../final, which is temp/final. final_link_target returns the last hop joined but not
  // normalised.
  fs::create_symlink("second", file());
  fs::create_symlink("../final", file().parent_path() / "second");
  EXPECT_EQ(final_link_target(file()), file().parent_path() / "../final");
  ASSERT_TRUE(replace_file_atomically(file(), "through two links"));
  EXPECT_EQ(read_text_file(temp_.path() / "final"), "through two links");

  // A link pointing at itself must be refused rather than followed forever.
  fs::create_symlink("loop", temp_.path() / "loop");
  EXPECT_FALSE(replace_file_atomically(temp_.path() / "loop", "never"));
}

TEST(AtomicTemporaryPath, NamesTheTargetAndTheProcess) {
  // The temporary name is the target plus ".tmp-" plus the process id; the second check is that
  // the current process reports as running.
  EXPECT_EQ(atomic_temporary_path("/data/app-data.json", 4321), "/data/app-data.json.tmp-4321");
  EXPECT_TRUE(process_is_running(current_process_id()));
}

}  // namespace
}  // namespace tavelin::testing
