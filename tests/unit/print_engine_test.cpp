// The Linux print engine against a private CUPS scheduler: what it prints and the exit code of
// each way a print can end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "helpers/files.h"
#include "helpers/private_cups.h"
#include "os/process.h"

namespace tavelin::testing {
namespace {

int run_engine(const std::vector<std::string>& args) {
  auto child = spawn_process(ENGINE_PATH, args);
  if (!child) throw std::runtime_error(child.error());
  auto code = child->wait();
  if (!code) throw std::runtime_error(code.error());
  return *code;
}

std::vector<std::string> print_args(const std::string& printer, const std::string& file) {
  return {"-print-to", printer, "-print-settings", "{}", file};
}

class EngineTest : public ::testing::Test {
 protected:
  PrivateCups cups_;
};

TEST_F(EngineTest, PrintsTheDocumentUnchangedOnARawQueue) {
  cups_.add_queue("Office");
  EXPECT_EQ(run_engine(print_args("Office", NOZZLE_PAGE_PATH)), 0);
  const auto printed = cups_.printed("Office");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(read_text_file(printed[0]), read_text_file(NOZZLE_PAGE_PATH));
}

}  // namespace
}  // namespace tavelin::testing
