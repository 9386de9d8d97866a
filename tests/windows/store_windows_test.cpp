// The store on Windows: saved whole by the Windows calls into a folder whose name is not ASCII,
// a corrupt file moved aside, and a read-only file left alone.
#include <windows.h>

#include "os/atomic_file.h"
#include "shell/json_store.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

// Points the store at a fixed folder under the test folder and lists what the store leaves in it.
class StoreWindows : public WindowsTest {
 protected:
  fs::path data() const { return folder() / "com.morvek.tavelin"; }
  fs::path file() const { return data() / "app-data.json"; }
  // Sorted names, so the checks do not depend on directory order.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(data())) {
      found.push_back(path_to_utf8(entry.path().filename()));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(StoreWindows, SavesAndLoadsInAFolderThatIsNotAscii) {
  {
    // The plugin lives only in this block, so it is destroyed before the file is read below.
    JsonStorePlugin plugin(data());
    auto store = *plugin.open("app-data.json");
    store->set("last_print_printer", "B\xC3\xBCro \xE6\x89\x93\xE5\x8D\xB0");
    ASSERT_TRUE(store->save());
    store->set("language", "en");
    ASSERT_TRUE(store->save());
  }
  // The saved text uses two-space indentation with keys in sorted order and holds both values, the
  // second save keeping the first one's key.
  EXPECT_EQ(read_text_file(file()),
            "{\n  \"language\": \"en\",\n  \"last_print_printer\": \"B\xC3\xBCro "
            "\xE6\x89\x93\xE5\x8D\xB0\"\n}");
  EXPECT_EQ(names(), std::vector<std::string>{"app-data.json"}) << "no temporary file is left";
  JsonStorePlugin again(data());
  EXPECT_EQ((*again.open("app-data.json"))->get("language"), Json("en"));
}

TEST_F(StoreWindows, ACorruptFileIsMovedAsideAndNewSettingsAreSaved) {
  // A truncated object, a valid document that is not an object, and an empty file are each treated
  // as corrupt.
  for (const std::string corrupt : {"{\"language\": ", "[1]", ""}) {
    SCOPED_TRACE(corrupt);
    // Cleared each round, so neither the previous round's moved-aside file nor its new save is
    // counted.
    fs::remove_all(data());
    write_text_file(file(), corrupt);
    JsonStorePlugin plugin(data());
    auto store = plugin.open("app-data.json");
    ASSERT_TRUE(store) << store.error();
    EXPECT_FALSE((*store)->get("language"));
    const auto listed = names();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].starts_with("app-data.json.corrupt-")) << listed[0];
    // The moved file keeps the corrupt bytes unchanged.
    EXPECT_EQ(read_text_file(data() / path_from_utf8(listed[0])), corrupt);

    (*store)->set("language", "zh");
    ASSERT_TRUE((*store)->save());
    EXPECT_EQ(read_text_file(file()), "{\n  \"language\": \"zh\"\n}");
  }
}

TEST_F(StoreWindows, AReadOnlyFileIsNotReplaced) {
  write_text_file(file(), "{\"language\": \"en\"}");
  ASSERT_TRUE(::SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_READONLY));
  JsonStorePlugin plugin(data());
  auto store = *plugin.open("app-data.json");
  EXPECT_EQ(store->get("language"), Json("en"));
  store->set("language", "zh");
  auto saved = store->save();
  ::SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_NORMAL);
  // The attribute is cleared before any assertion can stop the test, so a failure does not leave
  // the file read-only.
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("cannot write " + path_to_utf8(file()) + ": "))
      << saved.error();
  // The read-only file makes the write fail with the system's code 5 at the end of the text.
  EXPECT_TRUE(saved.error().ends_with("(os error 5)")) << saved.error();
  // The original text is untouched and no temporary file is left beside it.
  EXPECT_EQ(read_text_file(file()), "{\"language\": \"en\"}");
  EXPECT_EQ(names(), std::vector<std::string>{"app-data.json"});
}

TEST_F(StoreWindows, AFailedReplacementNamesTheFileAndLeavesNoTemporaryFile) {
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directories(file());
  // Replacing fails because a folder sits at the target path; the error names the target and
  // carries the system's code.
  auto replaced = replace_file_atomically(file(), "{}");
  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error().starts_with("cannot replace " + path_to_utf8(file()) + ": "))
      << replaced.error();
  EXPECT_NE(replaced.error().find("(os error "), std::string::npos);
  EXPECT_EQ(names(), std::vector<std::string>{"app-data.json"});
  // The folder itself stays in place.
  EXPECT_TRUE(fs::is_directory(file()));
}

}  // namespace
}  // namespace tavelin::testing
