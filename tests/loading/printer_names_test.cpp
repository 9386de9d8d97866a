// Listing printers maps libcups only while it lists. A program of its own, which does not link
// libcups (the rest of the tests do, for their private scheduler), run by cups_session beside a
// private CUPS scheduler whose queues it names in TAVELIN_TEST_PRINTERS; one case per process.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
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

// libcups takes a thread-local key at every load and never gives it back; a process that ran
// out of them would fail in whatever library asks for one next. Most listings here find no
// scheduler, which loads the library all the same and answers sooner.
TEST(PrinterNames, ListingMoreOftenThanAProcessHasThreadKeysLeavesKeysForTheRest) {
  {
    ScopedEnv env;
    env.set("CUPS_SERVER", no_scheduler().c_str());
    for (int listing = 0; listing < PTHREAD_KEYS_MAX; ++listing) {
      ASSERT_EQ(printer_names(), failure("Failed to enumerate printers via CUPS")) << "listing " << listing;
    }
  }
  EXPECT_EQ(sorted_printer_names(), test_queues());
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
  pthread_key_delete(key);
}

}  // namespace
}  // namespace tavelin
