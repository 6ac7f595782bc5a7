// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "simbroker/Dispatcher.h"

using simbroker::Dispatcher;
using namespace std::chrono_literals;

namespace {

// Four threads post 200 tasks each, and every task records its poster and sequence number. The
// posters interleave freely, so order is checked within each poster only.
TEST(Dispatcher, RunsTasksInPostingOrderOnItsOwnThread) {
  Dispatcher d;
  d.Start();
  std::mutex mu;
  std::vector<std::pair<int, int>> ran;  // (poster, sequence)
  std::atomic<bool> foreign{false};
  std::vector<std::thread> posters;
  for (int p = 0; p < 4; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < 200; ++i) {
        d.Post([&, p, i] {
          if (!d.OnThread()) foreign = true;
          std::lock_guard<std::mutex> lock(mu);
          ran.emplace_back(p, i);
        });
      }
    });
  }
  // All posts must be in before WaitIdle; otherwise the queue could run empty while a poster still
  // had tasks to add.
  for (auto& t : posters) t.join();
  ASSERT_TRUE(d.WaitIdle(5s));
  EXPECT_FALSE(foreign.load());
  ASSERT_EQ(800u, ran.size());
  int next[4] = {0, 0, 0, 0};
  // next[p] is the sequence number due from poster p, so a lost, repeated or swapped task fails
  // here.
  for (auto& [p, i] : ran) EXPECT_EQ(next[p]++, i);
  EXPECT_FALSE(d.OnThread());
}

TEST(Dispatcher, HeldTasksWaitUntilResumed) {
  Dispatcher d;
  d.Start();
  std::atomic<int> count{0};
  d.Hold();
  for (int i = 0; i < 3; ++i) d.Post([&] { ++count; });
  // Held tasks count as unfinished, so the wait times out and returns false.
  EXPECT_FALSE(d.WaitIdle(20ms));
  EXPECT_EQ(0, count.load());
  EXPECT_EQ(3u, d.Pending());
  d.Resume();
  ASSERT_TRUE(d.WaitIdle(2s));
  EXPECT_EQ(3, count.load());
}

TEST(Dispatcher, StopFromOwnTaskIsDeferredAndDiscardsTheRest) {
  auto d = std::make_unique<Dispatcher>();
  d->Start();
  std::mutex mu;
  std::condition_variable cv;
  bool after = false;
  std::atomic<int> ranAfterStop{0};
  std::atomic<bool> stoppedInside{false};
  // Holding gets the second task queued before the first calls Stop, so it is certainly there to
  // be discarded.
  d->Hold();
  d->Post([&] {
    d->Stop([&] {
      std::lock_guard<std::mutex> lock(mu);
      after = true;
      cv.notify_all();
    });
    stoppedInside = true;  // Stop returned at once inside the task
  });
  d->Post([&] { ++ranAfterStop; });
  d->Resume();
  std::unique_lock<std::mutex> lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, 2s, [&] { return after; }));
  // The callback runs after the stopping task has returned, so the flag is already set.
  EXPECT_TRUE(stoppedInside.load());
  EXPECT_EQ(0, ranAfterStop.load());
  EXPECT_EQ(0u, d->Post([] {}));  // stopped: nothing more is taken
  lock.unlock();
  d.reset();
}

TEST(Dispatcher, StopFromAnotherThreadJoinsAndDropsWhatIsQueued) {
  Dispatcher d;
  d.Start();
  std::atomic<int> count{0};
  d.Hold();
  for (int i = 0; i < 5; ++i) d.Post([&] { ++count; });
  bool after = false;
  d.Stop([&] { after = true; });
  // A plain bool is enough: Stop runs the callback before it returns here.
  EXPECT_TRUE(after);
  EXPECT_EQ(0, count.load());
}

}  // namespace
