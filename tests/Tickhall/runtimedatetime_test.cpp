// zelv-sanitize: asan tsan
#include "Tickhall/RuntimeDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "wincompat/Clock.h"

using Zelv::Tickhall::CRuntimeDateTime;
using Zelv::Tickhall::CTimer;
using Zelv::Tickhall::CTimerQueue;
using Zelv::Tickhall::TimerCallback;
using Zelv::Util::CMsg;
using Zelv::Util::CTimePoint;

namespace {

// Clock ticks in one second, which makes a tick 100 ns. Times in these tests are raw tick counts
// since 1970, so comparisons are exact.
constexpr std::int64_t kSec = 10'000'000;
constexpr std::int64_t kBase = 1462410178LL * kSec;

CTimePoint TicksAt(std::int64_t ticks) { return CTimePoint(CTimePoint::TimePoint(CTimePoint::Ticks(ticks))); }
std::int64_t Ticks(const CTimePoint& t) { return t.GetTime().time_since_epoch().count(); }

// Puts a settable clock in place of the system time, and a test moves it by hand. clock_ is
// declared before scoped_, so it outlives the scope that points to it.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_.Set(kBase); }
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_{&clock_};
};

// Runs all flag and mode pairs with a time one second before, equal to and after the stored one.
// Going backwards is refused except with flag 1 outside mode 1, where GetTime follows the system
// clock and SetTime has no visible effect on it. Mode 2 is reported as 0.
TEST_F(ClockTest, SetTimeRules) {
  struct Case {
    int flag, mode;
    std::int64_t delta;  // t relative to the stored time
    bool accepted;
  } cases[] = {
      {0, 0, -1, false}, {0, 0, 0, true}, {0, 0, 1, true},
      {0, 1, -1, false}, {0, 1, 0, true}, {0, 1, 1, true},
      {0, 2, -1, false}, {0, 2, 0, true}, {0, 2, 1, true},
      {1, 0, -1, true},  {1, 0, 0, true}, {1, 0, 1, true},
      {1, 1, -1, false}, {1, 1, 0, true}, {1, 1, 1, true},
      {1, 2, -1, true},  {1, 2, 0, true}, {1, 2, 1, true},
  };
  for (const Case& c : cases) {
    clock_.Set(kBase);
    CRuntimeDateTime rt(c.flag, c.mode);
    std::int64_t stored = c.flag ? kBase : 0;  // construction time, or 1970
    clock_.Set(kBase + 5 * kSec);              // the system time moves on
    bool realTime = c.flag && c.mode != 1;
    EXPECT_EQ(rt.GetMode(), c.mode == 2 ? 0 : c.mode);
    EXPECT_EQ(Ticks(rt.GetTime()), realTime ? kBase + 5 * kSec : stored);
    EXPECT_EQ(Ticks(rt.GetNowTime()), kBase + 5 * kSec);
    // Measured from the stored time, not the advanced system time. For {1, 1, -1} that is kBase
    // less one second: it is refused, and GetTime stays at kBase although the system clock is five
    // seconds on.
    std::int64_t t = stored + c.delta * kSec;
    EXPECT_EQ(rt.SetTime(TicksAt(t)), c.accepted) << c.flag << c.mode << c.delta;
    std::int64_t expect = realTime ? kBase + 5 * kSec : (c.accepted ? t : stored);
    EXPECT_EQ(Ticks(rt.GetTime()), expect) << c.flag << c.mode << c.delta;
  }
}

TEST_F(ClockTest, TimerRefusal) {
  CRuntimeDateTime local(1, 0);
  EXPECT_EQ(local.AddTimer(nullptr), -1);
  // A timer refused by AddTimer remains the caller's, hence the unique_ptr, and its id and clock
  // pointer stay unset. AddTimer3 creates its timer itself and must therefore delete it on
  // refusal.
  auto late = std::make_unique<CTimer>(TimerCallback(), TicksAt(kBase - kSec), nullptr);
  EXPECT_EQ(local.AddTimer(late.get()), -1);
  EXPECT_EQ(late->m_nTimerId, -1);
  EXPECT_EQ(late->m_pDateTime, nullptr);
  EXPECT_TRUE(local.GetTimerQueue()->Empty());
  EXPECT_EQ(local.AddTimer3(TimerCallback(), TicksAt(kBase - 1), nullptr), -1);  // deleted again
  EXPECT_EQ(local.AddTimer3(TimerCallback(), TicksAt(kBase), nullptr), 0);       // due now: accepted
  // An exchange clock refuses by its own time, not the system's.
  CRuntimeDateTime exch(0, 0);
  // The exchange clock still stands at 0, so a due time of one second is accepted although the
  // system clock is far past it. Once SetTime moves it to kBase, one tick earlier is refused, and
  // the next accepted timer gets id 1 because the refusal used none.
  EXPECT_EQ(exch.AddTimer3(TimerCallback(), TicksAt(kSec), nullptr), 0);
  ASSERT_TRUE(exch.SetTime(TicksAt(kBase)));
  EXPECT_EQ(exch.AddTimer3(TimerCallback(), TicksAt(kBase - 1), nullptr), -1);
  EXPECT_EQ(exch.AddTimer3(TimerCallback(), TicksAt(kBase), nullptr), 1);
}

// Each clock numbers its accepted timers from 0, with one counter for AddTimer and AddTimer3. Ids
// follow the order of adding, not of due times, and are unique within one clock only.
TEST_F(ClockTest, TimerIdsCountPerClock) {
  CRuntimeDateTime a(1, 0), b(0, 0);
  EXPECT_EQ(a.AddTimer3(TimerCallback(), TicksAt(kBase - kSec), nullptr), -1);  // takes no id
  EXPECT_EQ(a.AddTimer3(TimerCallback(), TicksAt(kBase + 3 * kSec), nullptr), 0);
  EXPECT_EQ(b.AddTimer3(TimerCallback(), TicksAt(kBase), nullptr), 0);
  EXPECT_EQ(a.AddTimer3(TimerCallback(), TicksAt(kBase + 1 * kSec), nullptr), 1);
  // Never deleted here: once accepted, the timer belongs to the clock's queue, which deletes it
  // when the clock is destroyed.
  auto* t = new CTimer(TimerCallback(), TicksAt(kBase + 2 * kSec), nullptr);
  EXPECT_EQ(a.AddTimer(t), 2);
  EXPECT_EQ(t->m_nTimerId, 2);
  EXPECT_EQ(t->m_pDateTime, &a);
  EXPECT_EQ(t->GetType(), 77);
  EXPECT_EQ(b.AddTimer3(TimerCallback(), TicksAt(kBase), nullptr), 1);
}

// The queue orders by due time first and by insertion second. The four timers share one due time
// and record their index in args; the one added last is due a second earlier and so runs first, as
// -1.
TEST_F(ClockTest, EqualDueTimesRunInPushOrder) {
  CRuntimeDateTime rt(0, 0);
  std::vector<int> ran;
  CMsg args[4];
  auto cb = [&](CTimePoint due, CMsg* m) {
    EXPECT_EQ(Ticks(due), kBase);
    ran.push_back(static_cast<int>(m - args));
  };
  for (CMsg& m : args) rt.AddTimer3(cb, TicksAt(kBase), &m);
  rt.AddTimer3([&](CTimePoint, CMsg*) { ran.push_back(-1); }, TicksAt(kBase - kSec), nullptr);
  CTimerQueue* q = rt.GetTimerQueue();
  EXPECT_EQ(Ticks(q->GetTimePoint()), kBase - kSec);
  while (CMsg* m = q->Pop()) {
    auto* timer = static_cast<CTimer*>(m);
    timer->Execute();
    delete timer;  // popped timers belong to the popper
  }
  EXPECT_EQ(ran, (std::vector<int>{-1, 0, 1, 2, 3}));
}

TEST_F(ClockTest, RemoveTimer) {
  CRuntimeDateTime rt(0, 0);
  int id1 = rt.AddTimer3(TimerCallback(), TicksAt(kBase + 1 * kSec), nullptr);
  int id2 = rt.AddTimer3(TimerCallback(), TicksAt(kBase + 2 * kSec), nullptr);
  // Unknown ids, negative or never given out, are ignored, and both timers remain queued.
  rt.RemoveTimer(-1);
  rt.RemoveTimer(99);
  CTimerQueue* q = rt.GetTimerQueue();
  EXPECT_EQ(static_cast<CTimer*>(q->GetTopMsg())->m_nTimerId, id1);
  rt.RemoveTimer(id1);
  EXPECT_EQ(static_cast<CTimer*>(q->GetTopMsg())->m_nTimerId, id2);
  EXPECT_EQ(Ticks(q->GetTimePoint()), kBase + 2 * kSec);
  rt.RemoveTimer(id2);
  EXPECT_TRUE(q->Empty());
}

// The callbacks hold copies of the shared token, so its use count shows whether timers were really
// deleted: one plus three queued gives 4, and destroying the clock brings it back to 1.
TEST_F(ClockTest, DestructionDeletesQueuedTimers) {
  auto token = std::make_shared<int>(0);
  {
    CRuntimeDateTime rt(1, 0);
    for (int i = 0; i < 3; ++i)
      ASSERT_GE(rt.AddTimer3([token](CTimePoint, CMsg*) {}, TicksAt(kBase + i * kSec), nullptr), 0);
    EXPECT_EQ(token.use_count(), 4);
  }
  EXPECT_EQ(token.use_count(), 1);
  CTimerQueue q;
  q.Push(new CTimer([token](CTimePoint, CMsg*) {}, TicksAt(kBase), nullptr));
  // RemoveAll deletes the timers it drops, unlike Clear, which is used further down for a timer
  // the queue must not delete.
  q.RemoveAll();
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_TRUE(q.Empty());
}

// A copied timer takes the callback, due time, message and clock, but not the id: a new copy has
// -1, and an assigned timer keeps its own 9. The id names a place in the queue, which a copy does
// not have. Copies can still be executed directly, which accounts for the two calls.
TEST_F(ClockTest, TimerCopiesAndExecute) {
  CRuntimeDateTime rt(0, 0);
  CMsg arg;
  int calls = 0;
  CTimer t([&](CTimePoint due, CMsg* m) {
    ++calls;
    EXPECT_EQ(Ticks(due), kBase);
    EXPECT_EQ(m, &arg);
  }, TicksAt(kBase), &arg);
  EXPECT_EQ(t.m_nTimerId, -1);
  ASSERT_EQ(rt.AddTimer(&t), 0);
  CTimer copy(t);
  EXPECT_EQ(copy.m_nTimerId, -1);
  EXPECT_EQ(copy.m_pDateTime, &rt);
  EXPECT_EQ(copy.GetTime(), t.GetTime());
  copy.Execute();
  CTimer other(TimerCallback(), TicksAt(0), nullptr);
  other.m_nTimerId = 9;
  other = t;
  EXPECT_EQ(other.m_nTimerId, 9);
  EXPECT_EQ(other.m_pMsg, &arg);
  other.Execute();
  EXPECT_EQ(calls, 2);
  CTimer empty(TimerCallback(), TicksAt(0), nullptr);
  empty.Execute();  // no callback: nothing happens
  // Empties the queue without deleting. Otherwise rt's destructor, which runs after t is gone,
  // would delete a stack object.
  rt.GetTimerQueue()->Clear();  // t lives on the stack
}

TEST_F(ClockTest, TimersAddedFromManyThreads) {
  constexpr int kThreads = 4, kEach = 500;
  CRuntimeDateTime rt(0, 0);
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread appends to its own element, so the vectors
  // need no lock. They are read after the joins.
  std::vector<std::vector<int>> ids(kThreads);
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < kEach; ++k)
        ids[i].push_back(rt.AddTimer3(TimerCallback(), TicksAt(kBase + (k % 7) * kSec), nullptr));
    });
  // Meanwhile the owner pops, as the message-manager thread does.
  int popped = 0;
  // Stops at 1000 of the 2000 timers; those left in the queue are deleted with rt.
  while (popped < kThreads * kEach / 2) {
    if (CMsg* m = rt.GetTimerQueue()->Pop()) {
      // popped is at most 999 here, so the clock moves on by single ticks yet stays almost a
      // second before kBase, the earliest due time. No concurrent AddTimer3 can be refused for
      // being late.
      EXPECT_TRUE(rt.SetTime(TicksAt(kBase - kSec + popped)));  // stays before every due time
      delete m;
      ++popped;
    } else {
      std::this_thread::yield();
    }
  }
  for (auto& t : threads) t.join();
  std::vector<int> all;
  for (auto& v : ids) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  // Sorted, the ids must be exactly 0 to 1999: a race on the counter would show as a duplicate or
  // a gap.
  for (int i = 0; i < kThreads * kEach; ++i) ASSERT_EQ(all[i], i);
}

}  // namespace

namespace {

// The framework switches the run mode while the bus reads the clock on the
// message-manager thread: the reader sees the system time in real time and
// the stored time in replay, never anything else.
TEST_F(ClockTest, ModeChangeSeenByAReaderThread) {
  CRuntimeDateTime local(1, 2);
  EXPECT_EQ(local.GetMode(), 0);
  // The two sources now differ, kBase for the stored time and kBase plus seven seconds for the
  // system time, so the reader can tell from one value which of them it got.
  clock_.Set(kBase + 7 * kSec);  // the system time moves on from the stored kBase
  struct Case {
    int set, stored;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {1, 1}};
  for (const Case& c : cases) {
    local.SetMode(c.set);
    EXPECT_EQ(local.GetMode(), c.stored) << c.set;
    EXPECT_EQ(local.ReadsSystemClock(), c.stored == 0);
  }
  std::atomic<bool> stop{false};
  // Atomic because the main thread polls sawReplay while the reader is still counting.
  std::atomic<int> sawReplay{0}, sawReal{0}, sawOther{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::int64_t t = Ticks(local.GetTime());
      if (t == kBase) ++sawReplay;
      else if (t == kBase + 7 * kSec) ++sawReal;
      else ++sawOther;
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 200; ++i) {
    local.SetMode(i % 2 == 0 ? 0 : 1);
    std::this_thread::yield();
  }
  // The last change stands: the reader ends up reading replay time.
  local.SetMode(1);
  // Waits for ten further replay readings, which can arrive only if the reader sees the final
  // mode. One read may have started before the switch, so a single reading would prove less.
  const int before = sawReplay.load();
  while (sawReplay.load() < before + 10) std::this_thread::yield();
  stop.store(true);
  reader.join();
  EXPECT_EQ(sawOther.load(), 0);
  EXPECT_GT(sawReplay.load(), 0);
  // In replay the clock is moved only forward, in real time by anything.
  EXPECT_FALSE(local.SetTime(TicksAt(kBase - kSec)));
  local.SetMode(0);
  EXPECT_TRUE(local.SetTime(TicksAt(kBase - kSec)));
}

}  // namespace
