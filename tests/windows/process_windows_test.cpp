// Child processes on Windows: the command line that CreateProcessW gets carries each argument
// whole to the child, whichever of the two usual ways the child splits it, and exit codes come
// back as the signed numbers the program reports.
#include "os/process.h"
#include "printer/print_engine.h"
#include "windows/windows_fixture.h"

namespace tavelin::testing {
namespace {

using ProcessWindows = WindowsTest;

// The cases cover quotes, backslashes before a quote or at the end, empty and blank arguments,
// shell characters and non-ASCII text. The test engine records the C run time's split and
// CommandLineToArgvW's split, and both must match the list given.
TEST_F(ProcessWindows, ArgumentsArriveExactlyAsGiven) {
  const std::vector<std::vector<std::string>> cases{
      {"-print-to", "Office Printer", "-print-settings", "{}", "C:\\Docs\\A Page.pdf"},
      {"-print-to", "", "-print-settings", "{}", "plain.pdf"},
      {"say \"hi\"", "\"", "\"\"", "a\\\"b", "a\\\\\"b"},
      {"ends in a backslash\\", "C:\\Folder With Space\\", "two\\\\", "\\", "\\\\server\\q"},
      {"tab\there", "new\nline", "  ", "*?", "%PATH%", "^&|<>"},
      {"Drucker \xC3\x9C" "ber", "\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA", "\xF0\x9F\x96\xA8 emoji"},
  };
  for (const auto& args : cases) {
    // Removed first so that a record left by the previous case cannot pass for this one.
    std::filesystem::remove(record_file());
    auto child = spawn_process(test_engine_path(), args);
    ASSERT_TRUE(child) << child.error();
    EXPECT_GT(child->process_id(), 0u);
    ASSERT_EQ(child->wait(), 0);
    const auto got = received();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["crt"], Json(args)) << (*got)["command_line"];
    EXPECT_EQ((*got)["shell"], Json(args)) << (*got)["command_line"];
  }
}

TEST_F(ProcessWindows, TheEngineCommandLineHasItsFiveArgumentsInOrder) {
  // The quotes in the printer name and the space in the path must survive quoting into the
  // engine's command line.
  auto child = start_print_process(test_engine_path(), "HP \"Laser\" 1", "C:\\x y\\doc.pdf");
  ASSERT_TRUE(child) << child.error();
  ASSERT_EQ(child->wait(), 0);
  EXPECT_EQ((*received())["shell"],
            Json({"-print-to", "HP \"Laser\" 1", "-print-settings", "{}", "C:\\x y\\doc.pdf"}));
}

// The test engine passes the parsed number to ExitProcess as unsigned, so "-1" exits as 0xFFFFFFFF
// and wait must give -1 back.
TEST_F(ProcessWindows, ExitCodesAreSigned32BitNumbers) {
  const std::vector<std::pair<const char*, std::int32_t>> cases{
      {"0", 0}, {"1", 1}, {"4", 4}, {"259", 259}, {"-1073741819", -1073741819}, {"-1", -1}};
  for (const auto& [told, expected] : cases) {
    env_.set("TAVELIN_TEST_ENGINE_EXIT", told);
    auto child = spawn_process(test_engine_path(), {});
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(child->wait(), expected) << told;
    // After the first wait the child cannot be waited for again, and the second call gives a
    // failed result.
    EXPECT_FALSE(child->wait()) << "a child is waited for once";
  }
}

TEST_F(ProcessWindows, AProgramThatCannotStartGivesTheSystemsText) {
  // A missing file fails with the system's text ending in error 2.
  auto missing = spawn_process(folder() / "sm.exe", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().ends_with("(os error 2)")) << missing.error();

  std::filesystem::create_directory(folder() / "sm.exe");
  auto not_a_program = spawn_process(folder() / "sm.exe", {});
  ASSERT_FALSE(not_a_program);
  EXPECT_TRUE(not_a_program.error().ends_with(")")) << not_a_program.error();
  EXPECT_NE(not_a_program.error().find("(os error "), std::string::npos);

  // An argument holding a NUL character cannot be put into a command line, so the spawn must fail.
  EXPECT_FALSE(spawn_process(test_engine_path(), {std::string("a\0b", 3)}));
}

}  // namespace
}  // namespace tavelin::testing
