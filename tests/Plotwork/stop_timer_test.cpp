// zelv-sanitize: asan tsan
// Time stops on the local clock's timer, run by the framework's
// message-manager thread: the deadline, the removal of the timer by Cancel,
// Disconnect and the destructor, and stops reached from the manager thread
// while another thread cancels them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "StopTestSupport.h"

namespace {

using namespace stop_test;
using Zelv::Dealcore::posLong;
using Zelv::Dealcore::posShort;

class StopTimerTest : public StopFixture {
 protected:
  // Moves the wall clock to the given second and waits until the manager
  // thread has run a timer due then, so every earlier timer has run too.
  void RunTimersUntil(int seconds) {
    std::atomic<bool> ran{false};
    ASSERT_GE(Local()->AddTimer3([&ran](Zelv::Util::CTimePoint, Zelv::Util::CMsg*) { ran = true; }, At(seconds),
                                 nullptr),
              0);
    clock_.Set(TicksOf(At(seconds)));
    ASSERT_TRUE(plotwork_test::WaitUntil([&] { return ran.load(); }));
  }
  static std::int64_t TicksOf(const Zelv::Util::CTimePoint& t) { return plotwork_test::TicksOf(t); }
};

// The deadline is a field of its own; Connect keeps it. Ticks that would hit
// a price stop do not trigger a time stop; the deadline does, once, with the
// price of that moment as its stop price.
TEST_F(StopTimerTest, DeadlineTriggersOnceOnTheManagerThread) {
  Quote(100, 99, 101);
  CStop stop(strategy_.get(), Position(posLong), At(60));
  strategy_->AddStop(&stop);
  EXPECT_EQ(stop.m_nType, CStop::tpTime);
  EXPECT_EQ(stop.m_nStatus, 0);
  EXPECT_DOUBLE_EQ(stop.m_dStopPrice, 99);
  EXPECT_EQ(stop.m_tStartTime, static_cast<int>(At(0).GetTime_t()));
  EXPECT_EQ(stop.m_tDeadline, static_cast<int>(At(60).GetTime_t()));
  EXPECT_GE(stop.m_nTimerId, 0);
  EXPECT_TRUE(strategy_->Statuses(&stop).empty());
  clock_.Set(TicksOf(At(10)));
  stop.Connect();
  EXPECT_EQ(stop.m_tStatusTime, static_cast<int>(At(10).GetTime_t()));
  EXPECT_EQ(stop.m_tDeadline, static_cast<int>(At(60).GetTime_t()));
  Tick(0.5);
  Tick(500);
  EXPECT_EQ(stop.m_nStatus, 1);
  RunTimersUntil(59);
  EXPECT_EQ(stop.m_nStatus, 1);
  Quote(97, 96, 98);
  RunTimersUntil(61);
  EXPECT_EQ(strategy_->Statuses(&stop), (std::vector<int>{1, 2}));
  EXPECT_DOUBLE_EQ(stop.m_dStopPrice, 96);
  EXPECT_EQ(stop.m_nTimerId, -1);
  EXPECT_EQ(stop.m_tStatusTime, static_cast<int>(At(61).GetTime_t()));
  Tick(1);
  EXPECT_EQ(strategy_->Statuses(&stop), (std::vector<int>{1, 2}));
}

// Each row does one thing to a connected time stop before its deadline; the
// deadline then passes. Cancel, Disconnect and the destructor remove the
// timer; a triggered or canceled stop ignores its timer (here called as the
// clock would).
TEST_F(StopTimerTest, TimerRemovedOrIgnored) {
  enum Action { kCancel, kDisconnect, kDestroy, kTriggered, kCanceledThenTimer };
  const struct {
    Action action;
    std::vector<int> reports;
  } rows[] = {
      {kCancel, {1, 3}},
      {kDisconnect, {1}},
      {kDestroy, {1}},
      {kTriggered, {1, 2}},
      {kCanceledThenTimer, {1, 3}},
  };
  int second = 0;
  for (auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.action));
    strategy_->Forget();  // an earlier row's stop may have had this address
    Quote(100, 99, 101);
    second += 10;
    auto stop = std::make_unique<CStop>(strategy_.get(), Position(posShort), At(second + 5));
    const CStop* key = stop.get();
    strategy_->AddStop(stop.get());
    stop->Connect();
    ASSERT_GE(stop->m_nTimerId, 0);
    switch (row.action) {
      case kCancel:
        stop->Cancel();
        EXPECT_EQ(stop->m_nTimerId, -1);
        EXPECT_FALSE(stop->m_bConnected);
        break;
      case kDisconnect:
        stop->Disconnect();
        EXPECT_EQ(stop->m_nTimerId, -1);
        EXPECT_EQ(stop->m_nStatus, 1);
        break;
      case kDestroy:
        stop.reset();  // ASan: the timer must not reach the freed stop
        break;
      case kTriggered:
        stop->ChangeStatus(2);
        break;
      case kCanceledThenTimer: {
        stop->Cancel();
        Zelv::Util::CTimePoint t = At(second + 5);
        stop->OnTimer(t, nullptr);
        break;
      }
    }
    RunTimersUntil(second + 6);
    EXPECT_EQ(strategy_->Statuses(key), row.reports);
  }
}

// A deadline already passed gets no timer; a copy of a time stop has no
// timer of its own, so the copy's Cancel leaves the original's timer.
TEST_F(StopTimerTest, PassedDeadlineAndCopies) {
  Quote(100, 99, 101);
  clock_.Set(TicksOf(At(100)));
  CStop late(strategy_.get(), Position(posLong), At(50));
  EXPECT_EQ(late.m_nTimerId, -1);
  late.Connect();
  EXPECT_EQ(late.m_nTimerId, -1);

  CStop stop(strategy_.get(), Position(posLong), At(110));
  stop.Connect();
  CStop copy(stop);
  EXPECT_EQ(copy.m_nTimerId, -1);
  copy.Cancel();
  RunTimersUntil(111);
  EXPECT_EQ(strategy_->Statuses(&stop), (std::vector<int>{1, 2}));
  EXPECT_EQ(strategy_->Statuses(&copy), std::vector<int>{3});  // copied active, then canceled
  EXPECT_EQ(strategy_->Statuses(&late), std::vector<int>{1});
}

// Many time stops fall due on the manager thread while this thread cancels
// them: each ends triggered or canceled and reports exactly one of the two.
TEST_F(StopTimerTest, DeadlinesRaceWithCancel) {
  Quote(100, 99, 101);
  constexpr int kStops = 200;
  std::vector<std::unique_ptr<CStop>> stops;
  for (int i = 0; i < kStops; ++i) {
    stops.push_back(std::make_unique<CStop>(strategy_.get(), Position(i % 2 ? posLong : posShort), At(1)));
    strategy_->AddStop(stops.back().get());
    stops.back()->Connect();
  }
  clock_.Set(TicksOf(At(1)));
  for (auto& stop : stops) stop->Cancel();
  RunTimersUntil(2);
  for (auto& stop : stops) {
    const std::vector<int> seen = strategy_->Statuses(stop.get());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 1);
    EXPECT_TRUE(seen[1] == 2 || seen[1] == 3) << seen[1];
    EXPECT_EQ(stop->m_nStatus, seen[1]);
  }
}

// Price stops: one thread delivers ticks through the strategy base, as the
// manager thread does, while another cancels and connects the stops again.
TEST_F(StopTimerTest, TicksRaceWithCancelAndConnect) {
  Quote(100, 100, 101);
  std::vector<std::unique_ptr<CStop>> stops;
  for (int i = 0; i < 4; ++i) {
    stops.push_back(std::make_unique<CStop>(strategy_.get(), Position(posLong), 1, 0, 50, 0));
    strategy_->AddStop(stops.back().get());
  }
  std::atomic<bool> done{false};
  std::thread ticks([&] {
    for (int i = 0; i < 2000; ++i) Tick(100 + (i % 7));
    done = true;
  });
  int turns = 0;
  while (!done.load()) {
    for (auto& stop : stops) {
      stop->Cancel();
      stop->Connect();
    }
    ++turns;
  }
  ticks.join();
  for (auto& stop : stops) {
    EXPECT_EQ(stop->m_nStatus, 1);  // never hit: the price stays far above
    EXPECT_EQ(strategy_->Statuses(stop.get()).size(), 1u + 2u * turns);
  }
}

// A stop freed while its own timer's report runs on the manager thread: the
// destructor waits for the report to end (ASan: nothing touches freed
// memory).
TEST_F(StopTimerTest, DestroyedDuringItsTimerReport) {
  Quote(100, 99, 101);
  std::atomic<bool> inReport{false};
  std::atomic<bool> release{false};
  strategy_->onReport = [&](CStop* stop) {
    if (stop->m_nStatus.load() != 2) return;
    inReport = true;
    while (!release.load()) std::this_thread::yield();
  };
  auto* stop = new CStop(strategy_.get(), Position(posLong), At(5));
  strategy_->AddStop(stop);
  stop->Connect();
  clock_.Set(TicksOf(At(5)));
  ASSERT_TRUE(plotwork_test::WaitUntil([&] { return inReport.load(); }));
  std::thread freer([&] { delete stop; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  freer.join();
  RunTimersUntil(6);
}

}  // namespace
