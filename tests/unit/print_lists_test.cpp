// The printer list from a private CUPS scheduler, what the program makes of its printer lister's
// answer, and the documents beside the executable.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "fakes/fake_shell.h"
#include "helpers/files.h"
#include "helpers/private_cups.h"
#include "helpers/temp_dir.h"
#include "os/printer_lister.h"
#include "printer/print_lists.h"

namespace tavelin::testing {
namespace {

namespace fs = std::filesystem;

TEST(PrinterList, AnUnreachablePrintSystemIsAFailureNotAnEmptyList) {
  TempDir temp;
  ::setenv("CUPS_SERVER", (temp.path() / "no-such.sock").c_str(), 1);
  EXPECT_EQ(list_printers(), failure("Failed to enumerate printers via CUPS"));
  ::unsetenv("CUPS_SERVER");
}

TEST(PrinterList, NoQueuesIsAnEmptyArray) {
  PrivateCups cups;
  EXPECT_EQ(list_printers(), "[]");
}

TEST(PrinterList, NamesComeAsCompactJsonInUtf8) {
  PrivateCups cups;
  for (const char* name : {"Office", "Büro-Drucker", "打印机_2F"}) cups.add_queue(name);
  auto printers = list_printers();
  ASSERT_TRUE(printers) << printers.error();
  // Compact, and UTF-8 as it is rather than \u escapes.
  EXPECT_NE(printers->find(R"({"Name":"打印机_2F"})"), std::string::npos) << *printers;
  EXPECT_EQ(printers->find_first_of(" \n"), std::string::npos) << *printers;
  std::vector<std::string> names;
  for (const auto& printer : Json::parse(*printers)) names.push_back(printer.at("Name"));
  std::ranges::sort(names);  // the scheduler's own order is not ours to fix
  EXPECT_EQ(names, (std::vector<std::string>{"Büro-Drucker", "Office", "打印机_2F"}));
}

struct ListerCase {
  const char* name;
  const char* script;  // the lister's body, run by /bin/sh
  Result<std::vector<std::string>> expected;
};

// A listing as a failed check shows it: the names, or the failure's text.
std::string shown(const Result<std::vector<std::string>>& listing) {
  if (!listing) return "failure \"" + listing.error() + "\"";
  std::string text = "names";
  for (const auto& name : *listing) text += " \"" + name + "\"";
  return text;
}

fs::path write_lister(const fs::path& folder, const std::string& script) {
  const fs::path lister = folder / "lister";
  write_text_file(lister, "#!/bin/sh\n" + script + "\n");
  fs::permissions(lister, fs::perms::owner_all);
  return lister;
}

// The lister is our own program, but what the program makes of a lister that fails halfway
// decides whether a broken listing can pass for a short list of printers.
TEST(PrinterLister, OnlyAWholeAnswerOfAListerThatEndsWellIsAList) {
  const auto failed = failure("Failed to enumerate printers via CUPS");
  const std::vector<ListerCase> cases = {
      {"names, each ended", R"(printf 'Office\000B\303\274ro 2\000')", std::vector<std::string>{"Office", "B\xc3\xbcro 2"}},
      {"bytes as the system gives them", R"(printf 'caf\351\000')", std::vector<std::string>{"caf\xe9"}},
      {"no printers", "exit 0", std::vector<std::string>{}},
      {"cut off in a name", R"(printf 'Office\000Bü')", failed},
      {"a failure after names", R"(printf 'Office\000'; exit 1)", failed},
      {"ended by a signal", R"(printf 'Office\000'; kill -KILL $$)", failed},
  };
  TempDir temp;
  for (const auto& test : cases) {
    EXPECT_EQ(shown(printer_names_from(write_lister(temp.path(), test.script))), shown(test.expected)) << test.name;
  }
  EXPECT_EQ(shown(printer_names_from(temp.path() / "missing")), shown(failed));
}

// Whether a process of the group `group` still runs; one that has ended and waits to be reaped
// by whoever inherited it does not count.
bool group_runs(pid_t group) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = read_text_file(entry.path() / "stat");
    const auto after_name = stat.rfind(") ");
    if (after_name == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    int process_group = 0;
    if (std::sscanf(stat.c_str() + after_name + 2, "%c %d %d", &state, &parent, &process_group) != 3) continue;
    if (process_group == group && state != 'Z') return true;
  }
  return false;
}

// A print system that takes the connection and never answers leaves the lister waiting; the
// listing must give up at its time limit and leave nothing of the lister behind, whatever part of
// its work it stalls in.
TEST(PrinterLister, AListerThatStallsIsKilledAtTheTimeLimitWithWhatItStarted) {
  const std::vector<std::pair<const char*, const char*>> stalls = {
      {"writes nothing and never ends", "sleep 600"},
      {"writes names and never ends", R"(printf 'Office\000'; sleep 600)"},
      {"ends its output and never ends", "exec >&-; sleep 600"},
      {"ends, leaving a process that holds its output", "sleep 600 & exit 0"},
  };
  constexpr auto kLimit = std::chrono::milliseconds(1000);
  TempDir temp;
  for (const auto& [name, script] : stalls) {
    SCOPED_TRACE(name);
    const fs::path pid_file = temp.path() / "pid";
    fs::remove(pid_file);
    const auto lister = write_lister(temp.path(), std::string("echo $$ > '") + pid_file.string() + "'\n" + script);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(shown(printer_names_from(lister, kLimit)), shown(failure("Failed to enumerate printers via CUPS")));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, kLimit) << "the lister did not stall, so its time limit was not tried";
    EXPECT_LT(took, kLimit + std::chrono::seconds(5));

    const pid_t pid = std::stoi(read_text_file(pid_file));
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "the lister is still ours to reap";
    EXPECT_EQ(errno, ECHILD);
    // Killed processes are gone a moment later, once whoever inherited them has reaped them.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (group_runs(pid) && std::chrono::steady_clock::now() < settled) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(group_runs(pid)) << "a process of the lister's is left";
  }
}

class ResourceList : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "bin" / "resources"; }
  TempDir temp_;
  FakeShell shell_{temp_.path() / "data"};  // its executable is bin/tavelin
};

TEST_F(ResourceList, OnlyRegularPdfFilesByTheirExactExtension) {
  write_text_file(folder() / "Inkjet Printer Nozzle Test Page.pdf", "%PDF-");
  write_text_file(folder() / "notes.txt", "text");
  write_text_file(folder() / "UPPER.PDF", "%PDF-");
  write_text_file(folder() / "Mixed.Pdf", "%PDF-");
  write_text_file(folder() / ".pdf", "%PDF-");  // a name that is all extension has none
  fs::create_directories(folder() / "x.pdf");
  write_text_file(temp_.path() / "elsewhere.pdf", "%PDF-");
  fs::create_symlink(temp_.path() / "elsewhere.pdf", folder() / "linked.pdf");
  fs::create_symlink(temp_.path() / "gone.pdf", folder() / "dangling.pdf");
  write_text_file(folder() / "bad\xff name.pdf", "%PDF-");
  write_text_file(folder() / "Weekly 10:00.pdf", "%PDF-");  // a colon is ordinary here
  write_text_file(folder() / "a\\b.pdf", "%PDF-");           // and so is a backslash

  auto names = list_resources(shell_);
  ASSERT_TRUE(names) << names.error();
  std::ranges::sort(*names);  // the listing keeps the folder's own order
  EXPECT_EQ(*names, (std::vector<std::string>{"Inkjet Printer Nozzle Test Page.pdf",
                                              "Weekly 10:00.pdf", "a\\b.pdf", "linked.pdf"}));
}

TEST_F(ResourceList, AnEntryThatCannotBeReadIsSkippedAndTheListingGoesOn) {
  write_text_file(folder() / "first.pdf", "%PDF-");
  write_text_file(folder() / "second.pdf", "%PDF-");
  using Entry = std::optional<Result<fs::path>>;
  std::vector<Entry> entries{Entry(folder() / "first.pdf"),
                             Entry(failure("Input/output error (os error 5)")),
                             Entry(folder() / "second.pdf"), Entry()};
  std::size_t at = 0;
  EXPECT_EQ(pdf_file_names([&] { return entries.at(at++); }),
            (std::vector<std::string>{"first.pdf", "second.pdf"}));
  EXPECT_EQ(at, entries.size());
}

TEST_F(ResourceList, AMissingFolderIsAnEmptyList) {
  EXPECT_EQ(list_resources(shell_), std::vector<std::string>{});
}

TEST_F(ResourceList, AnUnreadableFolderOrExecutablePathIsAnError) {
  fs::create_directories(folder());
  shell_.exe = "tavelin";  // a bare file name has no folder
  EXPECT_EQ(list_resources(shell_), failure("Cannot get parent directory"));

  shell_.exe = temp_.path() / "bin" / "tavelin";
  fs::remove(folder());
  write_text_file(folder(), "a file where the folder should be");
  EXPECT_EQ(list_resources(shell_), failure("Not a directory (os error 20)"));
}

}  // namespace
}  // namespace tavelin::testing
