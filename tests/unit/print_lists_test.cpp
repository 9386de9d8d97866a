// The printer list from a private CUPS scheduler, what the program makes of its printer lister's
// answer, and the documents beside the executable.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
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
  std::string script;  // the lister's body, run by /bin/sh
  Result<std::vector<std::string>> expected;
};

// A listing as a failed check shows it: the names, or the failure's text.
std::string shown(const Result<std::vector<std::string>>& listing) {
  if (!listing) return "failure \"" + listing.error() + "\"";
  // A long list is told by its length and its ends.
  const std::size_t shown_names = listing->size() > 4 ? 2 : listing->size();
  std::string text = std::to_string(listing->size()) + " names";
  for (std::size_t i = 0; i < shown_names; ++i) text += " \"" + (*listing)[i] + "\"";
  if (shown_names < listing->size()) text += " ... \"" + listing->back() + "\"";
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

// Far above what a listing that keeps its limit takes past it, on a machine however busy: a
// listing that does not keep it waits for a lister that sleeps for minutes.
constexpr auto kWatchCeiling = std::chrono::seconds(60);

// A listing on a thread of its own, watched: one that has not returned `within` is a listing that
// does not keep its time limit. Its lister (whose id the lister wrote to `pid_file`) is then
// killed with its group, so that the listing returns and the case fails now, by name, rather
// than when CTest gives up on the whole test.
struct WatchedListing {
  Result<std::vector<std::string>> listing;
  std::chrono::steady_clock::duration took;
  bool kept_its_limit;
};

WatchedListing watched(const std::function<Result<std::vector<std::string>>()>& list, const fs::path& pid_file,
                       std::chrono::milliseconds within) {
  const auto start = std::chrono::steady_clock::now();
  auto listing = std::async(std::launch::async, list);
  const bool kept = listing.wait_for(within) == std::future_status::ready;
  if (!kept && fs::exists(pid_file)) ::killpg(std::stoi(read_text_file(pid_file)), SIGKILL);
  auto result = listing.get();
  return {std::move(result), std::chrono::steady_clock::now() - start, kept};
}

// The lister's body, which first writes its process id to `pid_file`: whole or not at all, as
// the file's existence is what the tests wait for before they read it.
fs::path lister_writing_its_pid(const fs::path& folder, const fs::path& pid_file, const std::string& script) {
  fs::remove(pid_file);
  const std::string pid = "'" + pid_file.string() + "'";
  return write_lister(folder, "echo $$ > " + pid + ".part && mv " + pid + ".part " + pid + "\n" + script);
}

// Whether every process of the lister whose id is in `pid_file` has gone; killed ones are gone
// a moment later, once whoever inherited them has reaped them.
bool lister_gone(const fs::path& pid_file) {
  const pid_t pid = std::stoi(read_text_file(pid_file));
  errno = 0;
  if (::waitpid(pid, nullptr, WNOHANG) != -1 || errno != ECHILD) return false;  // still ours to reap
  const auto settled = std::chrono::steady_clock::now() + kWatchCeiling;
  while (group_runs(pid) && std::chrono::steady_clock::now() < settled) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !group_runs(pid);
}

const auto kListingFailed = failure("Failed to enumerate printers via CUPS");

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
  const fs::path pid_file = temp.path() / "pid";
  for (const auto& [name, script] : stalls) {
    SCOPED_TRACE(name);
    const auto lister = lister_writing_its_pid(temp.path(), pid_file, script);
    const auto run = watched([&] { return printer_names_from(lister, kLimit); }, pid_file, kLimit + kWatchCeiling);
    ASSERT_TRUE(run.kept_its_limit) << "the listing did not end at its time limit";
    EXPECT_EQ(shown(run.listing), shown(kListingFailed));
    EXPECT_GE(run.took, kLimit) << "the lister did not stall, so its time limit was not tried";
    EXPECT_TRUE(lister_gone(pid_file)) << "a process of the lister's is left";
  }
}

// What a lister writes is read up to a bound: a broken lister must not take the program's
// memory, nor keep it busy past the time limit with names to parse.
TEST(PrinterLister, WhatAListerWritesIsReadUpToABound) {
  constexpr std::size_t kBound = 64 * 1024;
  // 512 names of 127 bytes, each with its NUL: exactly the bound.
  const std::string full = R"sh(yes "$(printf '%0127d' 0)" | head -n 512 | tr '\n' '\000')sh";
  const std::vector<ListerCase> cases = {
      {"as much as the bound", full, std::vector<std::string>(512, std::string(127, '0'))},
      {"one name more than the bound", "{ " + full + R"(; printf '\000'; })", kListingFailed},
      {"names without end", R"(while :; do printf 'Office\000'; done)", kListingFailed},
  };
  // Far more than reading the bound takes: a listing that waits for it instead fails by its time.
  constexpr auto kLimit = std::chrono::seconds(60);
  TempDir temp;
  const fs::path pid_file = temp.path() / "pid";
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto lister = lister_writing_its_pid(temp.path(), pid_file, test.script);
    const auto run = watched([&] { return printer_names_from(lister, kLimit, kBound); }, pid_file, kLimit + kWatchCeiling);
    ASSERT_TRUE(run.kept_its_limit) << "the listing did not end at its time limit";
    EXPECT_EQ(shown(run.listing), shown(test.expected));
    EXPECT_LT(run.took, kLimit) << "the listing waited for its time limit, not for the bound";
    EXPECT_TRUE(lister_gone(pid_file)) << "a process of the lister's is left";
  }
}

// At quit the program ends the listings that wait on a hung print system: a lister left behind
// would wait on it for minutes after the program has gone. A listing asked for after that fails
// without starting a lister. (Listings of the test's own: the end holds for the rest of their
// life, and the program's listings serve the other tests, in any order.)
TEST(PrinterLister, TheProgramsEndEndsTheListingsThatWaitAndStartsNoMore) {
  TempDir temp;
  PrinterListings listings;
  const fs::path pid_file = temp.path() / "pid";
  const auto lister = lister_writing_its_pid(temp.path(), pid_file, "sleep 600");
  const auto run = watched(
      [&] {
        auto waiting = std::async(std::launch::async, [&] { return listings.names_from(lister, std::chrono::seconds(600)); });
        // The premise: the lister runs, so the end has something to end.
        const auto started = std::chrono::steady_clock::now() + kWatchCeiling;
        while (!fs::exists(pid_file) && std::chrono::steady_clock::now() < started) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        listings.stop();
        return waiting.get();
      },
      pid_file, 2 * kWatchCeiling);
  ASSERT_TRUE(run.kept_its_limit) << "the listing still waited after the program's end";
  EXPECT_EQ(shown(run.listing), shown(kListingFailed));
  EXPECT_TRUE(lister_gone(pid_file)) << "a process of the lister's is left";

  const fs::path later_pid = temp.path() / "later-pid";
  const auto later = lister_writing_its_pid(temp.path(), later_pid, R"(printf 'Office\000')");
  EXPECT_EQ(shown(listings.names_from(later)), shown(kListingFailed));
  EXPECT_FALSE(fs::exists(later_pid)) << "a lister was started after the program's end";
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
