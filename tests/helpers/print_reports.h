#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fakes/fake_shell.h"
#include "printer/print_job.h"

namespace tavelin::testing {

// Starts a manual print in English and waits for its watcher; the process id of the answer, or
// an empty text (with a failure recorded) when the print did not start.
inline std::string print_and_wait(FakeShell& shell, const std::string& document,
                                  const std::string& printer) {
  auto answer = print_pdf_async(shell, document, printer);
  EXPECT_TRUE(answer) << answer.error();
  if (!answer) return {};
  std::smatch pid;
  EXPECT_TRUE(std::regex_match(*answer, pid, std::regex(R"(Print task started \(PID: (\d+)\))")))
      << *answer;
  EXPECT_TRUE(shell.wait_for_threads());
  return pid.size() > 1 ? pid[1].str() : std::string();
}

// What a manual print that ended well reports, in order: the start line, the event, the tooltip
// and the completion notification (in English).
inline void expect_manual_print_reported(const FakeShell& shell, const std::string& pid,
                                         const std::string& printer) {
  const auto calls = shell.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (ShellCall{"stdout", "[Printer] 打印进程已启动，PID: " + pid, "", nullptr}));
  EXPECT_EQ(calls[1].kind, "event");
  EXPECT_EQ(calls[1].first, "print-completed");
  EXPECT_EQ(calls[1].payload, (Json{{"printer", printer}, {"source", "manual"}}));
  EXPECT_EQ(calls[2].kind, "tooltip");
  EXPECT_EQ(calls[3], (ShellCall{"notification", "Tavelin", "Print task completed", nullptr}));
}

}  // namespace tavelin::testing
