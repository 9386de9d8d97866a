// A thread with a chosen name and stack size that the caller waits for, and its start failures.
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "os/sized_thread.h"

namespace tavelin::testing {
namespace {

TEST(SizedThread, RunsTheBodyOnANamedThreadWithTheStackAndWaitsForIt) {
  // 8 MiB is well above the usual default, so the stack check shows that the size was applied.
  constexpr std::size_t kStack = 8 * 1024 * 1024;
  const auto caller = std::this_thread::get_id();
  struct Seen {
    bool other_thread = false;
    char name[16] = {};
    std::size_t stack = 0;
    bool finished = false;
  } seen;

  auto started = run_on_sized_thread("sized-thread-name-longer", kStack, [&] {
    seen.other_thread = std::this_thread::get_id() != caller;
    pthread_getname_np(pthread_self(), seen.name, sizeof seen.name);
    pthread_attr_t attributes;
    // An ASSERT failure inside the body returns from the lambda only, not from the test.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &seen.stack);
    pthread_attr_destroy(&attributes);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen.finished = true;
  });

  ASSERT_TRUE(started) << started.error();
  // The body sleeps 20 ms before setting `finished`, so seeing it true shows that the call waited
  // for the thread to end.
  EXPECT_TRUE(seen.finished);
  EXPECT_TRUE(seen.other_thread);
  EXPECT_STREQ(seen.name, "sized-thread-na");  // the first 15 bytes, which Linux keeps
  // The test checks at least the requested size, because the system may round the stack up.
  EXPECT_GE(seen.stack, kStack);
}

TEST(SizedThread, AThreadThatCannotStartGivesTheSystemsErrorAndRunsNothing) {
  struct Case {
    const char* name;
    std::size_t stack;
  };
  // Both sizes make thread creation fail: 1 byte is below the minimum, and 2^62 cannot be
  // reserved. The error must carry the system's error number and the body must not run.
  const Case cases[] = {
      {"a stack below the system's minimum", 1},
      {"a stack larger than the address space", std::size_t{1} << 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ran = false;
    auto started = run_on_sized_thread("never", c.stack, [&] { ran = true; });
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find(" (os error "), std::string::npos) << started.error();
    EXPECT_FALSE(ran);
  }
}

}  // namespace
}  // namespace tavelin::testing
