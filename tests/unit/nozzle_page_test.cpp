// The built-in nozzle test page: the committed file is what its generator makes, and it is a
// one-page A4 PDF that a PDF reader accepts.
#include <gtest/gtest.h>

#include "helpers/files.h"
#include "helpers/temp_dir.h"
#include "os/process.h"

namespace tavelin::testing {
namespace {

int run_shell(const std::string& script) {
  auto child = spawn_process("/bin/sh", {"-c", script});
  if (!child) throw std::runtime_error(child.error());
  return child->wait().value_or(-1);
}

TEST(NozzlePage, TheCommittedPageIsTheGeneratorsOneA4Page) {
  TempDir temp;
  const auto made = temp.path() / "made.pdf";
  const auto info = temp.path() / "info.txt";
  ASSERT_EQ(run_shell("python3 '" SOURCE_DIR "/scripts/make-nozzle-page.py' '" + made.string() +
                      "'"),
            0);
  EXPECT_EQ(read_text_file(made), read_text_file(NOZZLE_PAGE_PATH))
      << "run scripts/make-nozzle-page.py and commit its output";

  ASSERT_EQ(run_shell("pdfinfo '" NOZZLE_PAGE_PATH "' > '" + info.string() + "' 2>&1"), 0)
      << read_text_file(info);
  const auto text = read_text_file(info);
  EXPECT_NE(text.find("Pages:           1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Syntax Error"), std::string::npos) << text;
}

}  // namespace
}  // namespace tavelin::testing
