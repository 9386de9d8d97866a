// The threads that run the pages' requests: which work a host run that is gone leaves behind, and
// how printer listings asked while one runs share its answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/command_worker.h"
#include "desktop/shared_run_worker.h"

namespace tavelin::qt {
namespace {

using namespace std::chrono_literals;

// A gate that work waits at until the test opens it, and a record of what ran, in order.
class Stage {
 public:
  void hold() {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool wait_held() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [this] { return held_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void note(std::string what) {
    std::lock_guard lock(mutex_);
    notes_.push_back(std::move(what));
    changed_.notify_all();
  }
  std::vector<std::string> notes_once(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return notes_.size() >= count; });
    return notes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
  std::vector<std::string> notes_;
};

// A change the user asked for is made though its page has gone; a read is not worth running.
TEST(CommandWorker, WhatAGoneHostRunAskedIsDroppedUnlessItChangesSomething) {
  Stage stage;
  {
    CommandWorker worker("test-commands");
    worker.post(1, true, [&] { stage.hold(); });
    ASSERT_TRUE(stage.wait_held());
    worker.post(1, false, [&] { stage.note("read of run 1"); });
    worker.post(1, true, [&] { stage.note("save of run 1"); });
    worker.post(2, false, [&] { stage.note("read of run 2"); });
    worker.drop_reads(1);
    worker.post(2, true, [&] { stage.note("save of run 2"); });
    stage.open();
    EXPECT_EQ(stage.notes_once(3), (std::vector<std::string>{"save of run 1", "read of run 2", "save of run 2"}));
  }

  // At the program's end, the reads of every run go.
  Stage end;
  CommandWorker worker("test-commands");
  worker.post(1, true, [&] { end.hold(); });
  ASSERT_TRUE(end.wait_held());
  worker.post(1, false, [&] { end.note("read of run 1"); });
  worker.post(2, true, [&] { end.note("save of run 2"); });
  worker.post(3, false, [&] { end.note("read of run 3"); });
  worker.drop_reads(std::nullopt);
  worker.post(0, true, [&] { end.note("last"); });
  end.open();
  EXPECT_EQ(end.notes_once(2), (std::vector<std::string>{"save of run 2", "last"}));
}

// Twenty clicks on "refresh" against a hung print system: one wait, answered together.
TEST(SharedRunWorker, WhoeverAsksWhileARunIsOnGetsItsAnswer) {
  Stage stage;
  std::atomic<int> runs = 0;
  SharedRunWorker worker("test-listings");
  auto run = [&](const std::string& answer) {
    return [&, answer](const SharedRunWorker::Answer& give) {
      ++runs;
      stage.hold();
      give(true, answer);
    };
  };
  auto asker = [&](const std::string& name) {
    return [&, name](bool ok, const std::string& text) { stage.note(name + (ok ? " got " : " failed ") + text); };
  };

  worker.ask(1, run("\"first run\""), asker("a"));
  ASSERT_TRUE(stage.wait_held());
  worker.ask(1, run("\"unused\""), asker("b"));
  worker.ask(2, run("\"unused\""), asker("c"));
  worker.ask(3, run("\"unused\""), asker("gone"));
  worker.drop(3);  // its host run ended: no answer could reach it
  stage.open();
  EXPECT_EQ(stage.notes_once(3),
            (std::vector<std::string>{"a got \"first run\"", "b got \"first run\"", "c got \"first run\""}));

  // Asked after the run ended: a run of its own.
  worker.ask(1, run("\"second run\""), asker("d"));
  EXPECT_EQ(stage.notes_once(4).back(), "d got \"second run\"");
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace tavelin::qt
