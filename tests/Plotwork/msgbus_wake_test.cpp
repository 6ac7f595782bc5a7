// zelv-sanitize: asan tsan
// The bus and the message-manager thread wake on arrival: a waiting Pop ends
// when something arrives, not when its bound passes. Every wait here is
// bounded by a minute, far beyond the test's own 10 s waits, so a wait that
// only its bound ends fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PlotworkTestSupport.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/RuntimeDateTime.h"
#include "wincompat/Clock.h"

using namespace plotwork_test;
using Zelv::Plotwork::CMsgBus;
using Zelv::Plotwork::CMsgManager;
using Zelv::Tickhall::CRuntimeDateTime;
using Zelv::Tickhall::CTimer;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;
using Zelv::Util::CTimePoint;

namespace {

constexpr std::uint32_t kLongWaitMs = 60000;

// A bus on the system clock with one queue in each pipe and both timer
// queues, and a thread inside Pop.
struct WaitingBus {
  WaitingBus() {
    bus.SetWaitBound(kLongWaitMs);
    bus.SetLocalTimerQueue(local.GetTimerQueue());
    bus.SetExchangeTimerQueue(exchange.GetTimerQueue());
    bus.GetTradePipe()->AddMsgQueue(&trade);
    bus.GetMarketDataPipe()->AddMsgQueue(&md);
    bus.GetServicePipe()->AddMsgQueue(&service);
  }
  ~WaitingBus() {
    bus.StopRunning();
    if (popper.joinable()) popper.join();
    delete taken.load();
    for (CMsgQueue* q : {&trade, &md, &service})
      while (CMsg* m = q->Pop()) Zelv::Plotwork::DeleteMsg(m);
  }
  // Starts the thread and returns once it waits.
  bool StartWaiting() {
    popper = std::thread([this] {
      taken.store(bus.Pop());
      returned.store(true);
    });
    return WaitUntil([this] { return bus.HasWaiter(); });
  }

  CRuntimeDateTime local{1, 0};
  CRuntimeDateTime exchange{0, 0};
  CMsgBus bus{nullptr};
  CMsgQueue trade, md, service;
  std::thread popper;
  std::atomic<CMsg*> taken{nullptr};
  std::atomic<bool> returned{false};
};

CMsg* Due(int type) {
  CMsg* m = new CMsg(type, 8, false, 0);
  m->SetTime(TicksAt(wincompat::NowTicks() - kSec));
  return m;
}

TEST(MsgBusWake, AnArrivalEndsTheWaitAndIsTaken) {
  struct Case {
    const char* source;
    std::function<CMsg*(WaitingBus&)> push;  // answers what it pushed
  };
  const Case cases[] = {
      {"trade pipe", [](WaitingBus& w) { CMsg* m = Due(40); w.trade.Push(m); return m; }},
      {"market-data pipe",
       [](WaitingBus& w) {
         CMsg* m = TickMsg(TickRecord(1, 9, 0, 1));
         w.md.Push(m);
         return m;
       }},
      {"service pipe", [](WaitingBus& w) { CMsg* m = Due(92); w.service.Push(m); return m; }},
      {"local timer",
       [](WaitingBus& w) {
         CTimer* t = new CTimer(nullptr, TicksAt(wincompat::NowTicks() - kSec), nullptr);
         w.local.GetTimerQueue()->Push(t);
         return static_cast<CMsg*>(t);
       }},
  };
  for (const Case& c : cases) {
    WaitingBus w;
    ASSERT_TRUE(w.StartWaiting()) << c.source;
    CMsg* pushed = c.push(w);
    EXPECT_TRUE(WaitUntil([&] { return w.returned.load(); })) << c.source;
    EXPECT_EQ(w.taken.load(), pushed) << c.source;
  }
}

// A message stamped in the future is not due: the woken Pop waits again and
// takes the due message that comes after it.
TEST(MsgBusWake, AWakeForAMessageNotDueWaitsAgain) {
  WaitingBus w;
  ASSERT_TRUE(w.StartWaiting());
  CMsg* later = new CMsg(40, 8, false, 0);
  later->SetTime(TicksAt(wincompat::NowTicks() + 3600 * kSec));
  w.trade.Push(later);
  ASSERT_TRUE(WaitUntil([&] { return w.bus.HasWaiter() && w.bus.ArrivalSequence() > 0; }));
  EXPECT_FALSE(w.returned.load());
  CMsg* due = Due(92);
  w.service.Push(due);
  EXPECT_TRUE(WaitUntil([&] { return w.returned.load(); }));
  EXPECT_EQ(w.taken.load(), due);
}

TEST(MsgBusWake, StopEndsAWaitingPopAtOnce) {
  WaitingBus w;
  ASSERT_TRUE(w.StartWaiting());
  w.bus.StopRunning();
  EXPECT_TRUE(WaitUntil([&] { return w.returned.load(); }));
  EXPECT_EQ(w.taken.load(), nullptr);
}

// A queue that left the pipe no longer wakes the bus; one that joins does.
TEST(MsgBusWake, OnlyRegisteredQueuesWakeTheBus) {
  CMsgBus bus(nullptr);
  CMsgQueue q;
  bus.GetTradePipe()->AddMsgQueue(&q);
  const std::uint64_t start = bus.ArrivalSequence();
  CMsg* a = Due(40);
  q.Push(a);
  EXPECT_GT(bus.ArrivalSequence(), start);
  bus.GetTradePipe()->DeleteMsgQueye(&q);
  const std::uint64_t left = bus.ArrivalSequence();
  CMsg* b = Due(40);
  q.Push(b);
  EXPECT_EQ(bus.ArrivalSequence(), left);
  delete q.Pop();
  delete q.Pop();
}

// The manager thread waits outside its turn lock and wakes on arrival; its
// destruction ends the waiting thread at once.
TEST(MsgManagerWake, TheThreadTakesAnArrivalAndEndsAtOnce) {
  CMsgBus bus(nullptr);
  bus.SetWaitBound(kLongWaitMs);
  CMsgQueue trade;
  bus.GetTradePipe()->AddMsgQueue(&trade);
  Journal journal;
  RecordingLogger logger(journal);
  auto manager = std::make_unique<CMsgManager>(nullptr, &bus);
  manager->SetLogger(&logger);
  ASSERT_TRUE(WaitUntil([&] { return bus.HasWaiter() && manager->GetStatus() == CMsgManager::msRunning; }));
  trade.Push(Due(40));
  EXPECT_TRUE(journal.WaitForType(40));
  ASSERT_TRUE(WaitUntil([&] { return bus.HasWaiter(); }));
  std::atomic<bool> gone{false};
  std::thread destroyer([&] {
    manager.reset();
    gone.store(true);
  });
  EXPECT_TRUE(WaitUntil([&] { return gone.load(); }));
  destroyer.join();
}

// WaitTurn returns once the thread has left the message it was handling.
TEST(MsgManagerWake, WaitTurnReturnsWhenTheMessageIsDone) {
  CMsgBus bus(nullptr);
  bus.SetWaitBound(kLongWaitMs);
  CMsgQueue trade;
  bus.GetTradePipe()->AddMsgQueue(&trade);
  CMsgManager manager(nullptr, &bus);
  std::atomic<bool> inside{false}, release{false}, done{false};
  // A timer without a clock runs its callback on the thread that takes it.
  trade.Push(new CTimer(
      [&](CTimePoint, CMsg*) {
        inside.store(true);
        while (!release.load()) std::this_thread::yield();
        done.store(true);
      },
      TicksAt(wincompat::NowTicks() - kSec), nullptr));
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
  std::atomic<bool> waited{false};
  bool doneSeen = false;
  std::thread waiter([&] {
    manager.WaitTurn();
    doneSeen = done.load();
    waited.store(true);
  });
  release.store(true);
  EXPECT_TRUE(WaitUntil([&] { return waited.load(); }));
  waiter.join();
  EXPECT_TRUE(doneSeen);
  manager.Stop();
}

}  // namespace
