// The documents beside the Windows program: regular files whose extension is exactly "pdf",
// names that are not ASCII included.
#include "fakes/fake_shell.h"
#include "printer/print_lists.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

using ListsWindows = WindowsTest;

TEST_F(ListsWindows, OnlyPdfFilesAreListed) {
  const auto resources = folder() / "resources";
  for (const char* name : {"Inkjet Printer Nozzle Test Page.pdf", "\xE9\xA1\xB5.pdf", "upper.PDF",
                           "mixed.Pdf", "notes.txt", "pdf"}) {
    write_text_file(resources / path_from_utf8(name), "%PDF-1.4");
  }
  std::filesystem::create_directories(resources / "folder.pdf");
  FakeShell shell(folder() / "data");
  shell.exe = folder() / "tavelin.exe";

  auto listed = list_resources(shell);
  ASSERT_TRUE(listed) << listed.error();
  std::sort(listed->begin(), listed->end());
  EXPECT_EQ(*listed,
            (std::vector<std::string>{"Inkjet Printer Nozzle Test Page.pdf", "\xE9\xA1\xB5.pdf"}));

  std::filesystem::remove_all(resources);
  EXPECT_EQ(list_resources(shell), std::vector<std::string>{}) << "no folder is an empty list";
}

}  // namespace
}  // namespace tavelin::testing
