// Listing printers maps nothing of libcups in the program that asks. A program of its own, which does not link
// libcups (the rest of the tests do, for their private scheduler), run by cups_session beside a
// private CUPS scheduler whose queues it names in TAVELIN_TEST_PRINTERS; one case per process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/scoped_env.h"
#include "os/printers.h"

namespace tavelin {
namespace {

using testing::ScopedEnv;

// What libcups brings into a program that has none of it otherwise.
const std::vector<std::string> kLoadedWithLibcups = {"libcups.so", "libgnutls.so", "libgssapi_krb5.so",
                                                      "libkrb5.so", "libavahi-client.so"};

std::vector<std::string> test_queues() {
  const char* listed = std::getenv("TAVELIN_TEST_PRINTERS");
  std::vector<std::string> names;
  std::istringstream lines(listed ? listed : "");
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> mapped_libcups_parts() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    for (const std::string& library : kLoadedWithLibcups) {
      if (line.find("/" + library) != std::string::npos && std::ranges::find(found, library) == found.end()) {
        found.push_back(library);
      }
    }
  }
  return found;
}

// The scheduler's socket with a name added: nobody listens there.
std::string no_scheduler() {
  const char* scheduler = std::getenv("CUPS_SERVER");
  return std::string(scheduler ? scheduler : "") + ".nobody-listens";
}

Result<std::vector<std::string>> sorted_printer_names() {
  auto names = printer_names();
  if (names) std::ranges::sort(*names);
  return names;
}

TEST(PrinterNames, ListsTheQueuesAndLeavesNothingOfLibcupsMapped) {
  ASSERT_FALSE(test_queues().empty()) << "run by cups_session with at least one queue";
  EXPECT_EQ(sorted_printer_names(), test_queues());
  EXPECT_EQ(mapped_libcups_parts(), std::vector<std::string>{});
  EXPECT_EQ(sorted_printer_names(), test_queues());
  EXPECT_EQ(mapped_libcups_parts(), std::vector<std::string>{});
}

TEST(PrinterNames, AnUnreachableSchedulerIsAFailureAndLeavesNothingOfLibcupsMapped) {
  {
    ScopedEnv env;
    env.set("CUPS_SERVER", no_scheduler().c_str());
    EXPECT_EQ(printer_names(), failure("Failed to enumerate printers via CUPS"));
  }
  EXPECT_EQ(mapped_libcups_parts(), std::vector<std::string>{});
}

std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// Every listing starts a process and opens a pipe: a program that lists once a day for months
// must not collect unreaped children or descriptors.
TEST(PrinterNames, ManyListingsLeaveNoProcessOrDescriptorBehind) {
  const std::size_t descriptors = open_descriptors();
  for (int listing = 0; listing < 100; ++listing) {
    ScopedEnv env;
    if (listing % 2 == 1) env.set("CUPS_SERVER", no_scheduler().c_str());
    const auto names = sorted_printer_names();
    if (listing % 2 == 1) {
      ASSERT_EQ(names, failure("Failed to enumerate printers via CUPS")) << "listing " << listing;
    } else {
      ASSERT_EQ(names, test_queues()) << "listing " << listing;
    }
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tavelin
