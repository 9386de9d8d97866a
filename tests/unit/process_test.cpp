// Child processes: exit codes, signals, what the child inherits, and the Windows quoting that
// carries the same arguments there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "helpers/files.h"
#include "helpers/temp_dir.h"
#include "os/process.h"
#include "os/windows_command_line.h"

namespace tavelin::testing {
namespace {

// Runs `script` through `/bin/sh -c`. The word "sh" after the script becomes `$0`, so the extra
// arguments arrive as `$1` onwards and `"$@"` sees exactly them. A spawn failure passes its error
// text through; otherwise the result is whatever `wait()` reports.
Result<std::int32_t> run(const std::string& script, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"-c", script, "sh"};
  args.insert(args.end(), extra.begin(), extra.end());
  auto child = spawn_process("/bin/sh", args);
  if (!child) return failure(child.error());
  return child->wait();
}

TEST(ChildProcess, ExitCodesAndSignals) {
  EXPECT_EQ(run("exit 0"), 0);
  EXPECT_EQ(run("exit 4"), 4);
  EXPECT_EQ(run("exit 255"), 255);
  // A child ended by a signal is expected to report 128 plus the signal number, so SIGTERM (15)
  // gives 143 and SIGKILL (9) gives 137.
  EXPECT_EQ(run("kill -TERM $$"), 128 + SIGTERM);
  EXPECT_EQ(run("kill -KILL $$"), 128 + SIGKILL);
}

TEST(ChildProcess, ArgumentsArriveWholeAndUnchanged) {
  TempDir temp;
  const auto out = temp.path() / "args";
  // The arguments hold a space, an empty string, a leading dash, quotes with a backslash, and
  // non-ASCII text. Each is printed inside brackets so that an empty, split or merged argument
  // shows in the file.
  const std::vector<std::string> args{"Office Printer", "", "-print-to", "a \"quoted\" \\ name",
                                      "中文 名"};
  ASSERT_EQ(run("for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + out.string() + "'", args),
            0);
  EXPECT_EQ(read_text_file(out), "[Office Printer][][-print-to][a \"quoted\" \\ name][中文 名]");
}

TEST(ChildProcess, TextsWithNulAreRefusedBeforeAnythingStarts) {
  // The length argument keeps the embedded NUL; constructing from the C string alone would stop at
  // it. The refusal text must mention NUL.
  auto started = spawn_process("/bin/true", {std::string("a\0b", 3)});
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("NUL"), std::string::npos);
  // The same rule holds for the program path: the 11 characters include the NUL and the trailing
  // "x".
  EXPECT_FALSE(spawn_process(std::string("/bin/true\0x", 11), {}));
}

TEST(ChildProcess, AProgramThatCannotRunGivesTheSystemsError) {
  TempDir temp;
  auto missing = spawn_process(temp.path() / "sm.exe", {});
  ASSERT_FALSE(missing);
  // The error text is the system's message followed by the error number in parentheses, here
  // ENOENT.
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  // A directory now exists at the same path but cannot be executed, so the spawn fails with EACCES
  // (13) instead.
  std::filesystem::create_directory(temp.path() / "sm.exe");
  auto folder = spawn_process(temp.path() / "sm.exe", {});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Permission denied (os error 13)");
}

TEST(ChildProcess, InheritsNoDescriptorOfOursAndRunsInItsOwnGroup) {
  // Opened without close-on-exec on purpose, as a careless library might.
  const int fd = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, so the check is only meaningful for a descriptor
  // above them.
  ASSERT_GE(fd, 3);
  // The child's shell looks for the same descriptor number under `/proc/self/fd` and exits with 1
  // if it inherited it.
  EXPECT_EQ(run("[ -e /proc/self/fd/" + std::to_string(fd) + " ] && exit 1; exit 0"), 0);
  ::close(fd);

  auto child = spawn_process("/bin/sleep", {"5"});
  ASSERT_TRUE(child);
  const auto pid = static_cast<pid_t>(child->process_id());
  // A process group id equal to the pid means the child leads its own group, separate from the
  // test's group.
  EXPECT_EQ(::getpgid(pid), pid);
  EXPECT_NE(::getpgid(pid), ::getpgrp());
  ::kill(pid, SIGKILL);
  EXPECT_EQ(child->wait(), 128 + SIGKILL);
  // After a successful wait, the holder has no child left, so a second wait fails.
  EXPECT_FALSE(child->wait()) << "a child is waited for once";
}

TEST(ChildProcess, AnEmptyHolderHasNothingToWaitFor) {
  ChildProcess empty;
  // A default-constructed holder reports process id 0 and has nothing to wait for.
  EXPECT_EQ(empty.process_id(), 0u);
  EXPECT_FALSE(empty.wait());
}

// How a Windows program's start-up code splits its command line, written from the documented
// rules, to read back what the quoting produced.
std::vector<std::string> split_windows_arguments(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  // Each pass of this loop collects one argument, after skipping spaces and tabs.
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    // A character ends the argument only when it is whitespace outside quotes.
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      // Before a quote, each pair of backslashes yields one backslash. An odd one left over
      // escapes the quote, so `\\\"` gives `\"`. With an even count, the quote only toggles
      // quoting and is dropped.
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg.push_back('"');
        } else {
          quoted = !quoted;
        }
      } else {
        // Backslashes not followed by a quote are kept as they are, so `C:\Docs` stays unchanged.
        arg.append(backslashes, '\\');
        if (i == line.size()) break;
        // The loop condition was checked before the backslashes were counted, so whitespace
        // reached after them must end the argument here. Breaking leaves `i` on that whitespace
        // for the outer skip.
        if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
        arg.push_back(line[i]);
      }
    }
    // A bare `""` pushes an empty argument, because any non-whitespace character starts one.
    args.push_back(arg);
  }
  return args;
}

TEST(WindowsCommandLine, QuotesByTheWindowsRules) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Office", "Office"},
      {"", "\"\""},
      {"Office Printer", "\"Office Printer\""},
      {"C:\\Docs\\a.pdf", "C:\\Docs\\a.pdf"},  // backslashes alone need nothing
      {"C:\\My Docs\\", "\"C:\\My Docs\\\\\""},  // a trailing backslash must not eat the quote
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},  // backslash before a quote: doubled, then the quote escaped
      {"tab\there", "\"tab\there\""},
      {"中文 名", "\"中文 名\""},
  };
  for (const auto& c : cases) {
    // Each case checks the exact quoting and then that splitting the quoted text gives back just
    // the original. For example, `C:\My Docs\` gets its trailing backslash doubled so the closing
    // quote is not escaped.
    EXPECT_EQ(quote_windows_argument(c.in), c.out) << c.in;
    EXPECT_EQ(split_windows_arguments(quote_windows_argument(c.in)),
              std::vector<std::string>{c.in})
        << c.in;
  }
}

TEST(WindowsCommandLine, TheEngineLineReadsBackAsFiveArguments) {
  const std::vector<std::string> args{"-print-to", "", "-print-settings", "{}",
                                      "C:\\Program Files\\Tavelin\\resources\\Nozzle Page.pdf"};
  const auto line = windows_command_line("C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\sm.exe", args);
  // The program path contains a space, so it is quoted, and the empty argument becomes `""`.
  EXPECT_TRUE(line.starts_with("\"C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\sm.exe\" -print-to \"\" "));
  auto parsed = split_windows_arguments(line);
  // The parse must give six entries: the program followed by the five arguments.
  ASSERT_EQ(parsed.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(parsed.begin() + 1, parsed.end()), args);
}

}  // namespace
}  // namespace tavelin::testing
