// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "asyncsock/EventLoop.h"
#include "asyncsock/Timers.h"
#include "wincompat/Clock.h"

using asyncsock::EventLoop;
using asyncsock_test::PumpUntil;

TEST(EventLoop, IsOnePerThread) {
  auto a = EventLoop::Current();
  // Holding the other loop beyond the end of its thread keeps both objects alive, so the two
  // addresses compared below cannot be one reused address.
  std::shared_ptr<EventLoop> other;
  std::thread t([&] { other = EventLoop::Current(); });
  t.join();
  EXPECT_EQ(a.get(), EventLoop::Current().get());
  EXPECT_NE(a.get(), other.get());
  EXPECT_TRUE(a->IsInLoopThread());
  EXPECT_FALSE(other->IsInLoopThread());
}

TEST(EventLoop, PostsFromOtherThreadsRunOnTheLoopThreadInOrder) {
  auto loop = EventLoop::Current();
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<int>> seen(kThreads);  // touched on the loop thread only
  std::atomic<int> wrong_thread{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        loop->Post([&, t, i] {
          if (!loop->IsInLoopThread()) ++wrong_thread;
          seen[t].push_back(i);
        });
    });
  // No pass runs until the joins are done, so all 800 posts are made before the first is handled.
  // Only the order within one thread is checked; how the threads interleave is left open.
  for (auto& t : ts) t.join();
  auto total = [&] {
    size_t n = 0;
    for (auto& s : seen) n += s.size();
    return n;
  };
  ASSERT_TRUE(PumpUntil(*loop, [&] { return total() == kThreads * kEach; }));
  EXPECT_EQ(wrong_thread.load(), 0);
  for (auto& s : seen)
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(s[i], i);
}

TEST(EventLoop, StopFromAnotherThreadEndsRun) {
  auto loop = EventLoop::Current();
  std::atomic<bool> ran{false};
  std::thread t([&] {
    loop->Post([&] { ran = true; });
    loop->Stop();
  });
  // The thread may call Stop before Run is even entered, so this also needs a stop that comes
  // early not to be lost.
  loop->Run();  // returns once Stop was seen
  t.join();
  loop->RunOnce(0);  // a post that raced with the stop runs now at the latest
  EXPECT_TRUE(ran.load());
}

TEST(EventLoop, StopInsideAPostEndsRunAfterThePass) {
  auto loop = EventLoop::Current();
  int runs = 0;
  loop->Post([&] {
    // Counted to show that the post which stops the loop is itself run exactly once.
    ++runs;
    loop->Stop();
  });
  loop->Run();
  EXPECT_EQ(runs, 1);
}

TEST(EventLoop, RunForReturnsWithNothingToDo) {
  auto loop = EventLoop::Current();
  EXPECT_EQ(loop->RunFor(20), 0);
}

TEST(EventLoop, PostedWorkMayPostMoreForTheNextPass) {
  auto loop = EventLoop::Current();
  std::vector<int> order;
  // The inner post is made during a pass and must wait for the next one: the first pass gives 1, 2
  // although 3 was posted before it ended. Work that keeps posting itself therefore cannot trap a
  // single pass.
  loop->Post([&] {
    order.push_back(1);
    loop->Post([&] { order.push_back(3); });
  });
  loop->Post([&] { order.push_back(2); });
  loop->RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  loop->RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EventLoop, RealTimersFireWithTheSystemClock) {
  auto loop = EventLoop::Current();
  int fired = 0;
  loop->AddTimer(5, false, [&] { ++fired; });
  ASSERT_TRUE(PumpUntil(*loop, [&] { return fired == 1; }));
  // Three more periods of 5 ms pass here, so a timer that wrongly repeated would show up in fired.
  // The zero timer count then shows that a one-shot timer is dropped after firing.
  loop->RunFor(15);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(loop->TimerCount(), 0u);
}

TEST(EventLoop, TimerSetFromAnotherThreadFiresOnTheLoopThread) {
  wincompat::FakeClock clock(1'000 * wincompat::kTicksPerSecond);
  // Installed before the timer is added, so its due time is reckoned on the fake clock and the
  // test need not wait a real second. Being declared after clock, it is also destroyed first.
  wincompat::ScopedClock scope(&clock);
  auto loop = EventLoop::Current();
  std::atomic<int> fired{0};
  std::atomic<bool> on_loop{false};
  std::thread t([&] {
    loop->AddTimer(1000, false, [&] {
      on_loop = loop->IsInLoopThread();
      ++fired;
    });
  });
  // After the join the timer is known to be set, so the zero below means that it is not yet due,
  // not that it is missing.
  t.join();
  loop->RunOnce(0);
  EXPECT_EQ(fired.load(), 0);
  // Advances by exactly the delay: a timer is due when the clock reaches its time, not only once
  // it has passed.
  clock.AdvanceMs(1000);
  loop->RunOnce(0);
  EXPECT_EQ(fired.load(), 1);
  EXPECT_TRUE(on_loop.load());
}
