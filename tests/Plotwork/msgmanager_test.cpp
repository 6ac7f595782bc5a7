// zelv-sanitize: asan tsan
#include "Plotwork/RealTime/MsgManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/BarData.h"
#include "PlotworkTestSupport.h"
#include "Plotwork/Component/MsgDispatch.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Tickhall/BarFactory.h"
#include "Tickhall/QuoteManager.h"
#include "Tickhall/RuntimeDateTime.h"

using namespace plotwork_test;
using Zelv::Dealcore::CBarData;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::COrder;
using Zelv::Plotwork::CFramework;
using Zelv::Plotwork::CMsgBuffer;
using Zelv::Plotwork::CMsgBus;
using Zelv::Plotwork::CMsgDispatch;
using Zelv::Plotwork::CMsgManager;
using Zelv::Plotwork::DeleteMsg;
using Zelv::Plotwork::NewPointerMsg;
using Zelv::Tickhall::CTimer;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;
using Zelv::Util::CTimePoint;

namespace {

// A message that reports its destruction.
struct TracedMsg : CMsg {
  // The flag lives outside the message, so a test can read it after the message is gone. It must
  // still exist when the message is destroyed.
  TracedMsg(int type, bool* deleted) : CMsg(type, 8, false, 0), deleted_(deleted) {}
  ~TracedMsg() override { *deleted_ = true; }
  bool* deleted_;
};

// Keeps what it is given without freeing it, to see what the manager frees.
class KeepingDispatch : public CMsgDispatch {
 public:
  KeepingDispatch() : CMsgDispatch(nullptr, false) {}
  ~KeepingDispatch() override {
    for (CMsg* m : kept) delete m;
  }
  // Owns separates the messages a dispatcher may keep from those it only looks at. Keeping one of
  // the latter would lead to a second delete, by the manager or by the test.
  void OnNewMsg(CMsg* pMsg) override {
    if (CMsgDispatch::Owns(pMsg)) kept.push_back(pMsg);
  }
  std::vector<CMsg*> kept;
};

// Runs one message through DispatchAndRelease for each row and checks who freed it. The rows show
// that type 86 is freed whichever hook is set, even with m_bAutoDelete off, that type 68 without
// the flag is left to the caller, and that type 32 passes to the dispatcher when there is one.
TEST(MsgManager, OwnershipMatrix) {
  enum Hook { kNone, kKeeping, kBaseSync, kBaseAsync };
  struct Case {
    Hook hook;
    int type;
    bool autoDelete;
    // False means that the message is still alive after the call and someone else has to free it,
    // see the end of the loop.
    bool freedAfterDispatch;  // by the manager or, synchronously, the dispatcher
  };
  const std::vector<Case> cases = {
      {kNone, 32, true, true},        {kNone, 68, false, false},     {kNone, 86, true, true},
      {kNone, 86, false, true},       {kKeeping, 32, true, false},   {kKeeping, 68, false, false},
      {kKeeping, 86, true, true},     {kBaseSync, 32, true, true},   {kBaseSync, 68, false, false},
      {kBaseSync, 86, true, true},    {kBaseAsync, 68, false, false}, {kBaseAsync, 86, true, true},
  };
  for (const Case& c : cases) {
    CMsgManager manager(nullptr, nullptr);
    KeepingDispatch keeping;
    CMsgDispatch sync(nullptr, false);
    // Built for each row, though installed for kBaseAsync alone; held by pointer so that it can be
    // destroyed before the flag is read.
    auto async = std::make_unique<CMsgDispatch>(nullptr, true);
    if (c.hook == kKeeping) manager.SetMsgDispatch(&keeping);
    if (c.hook == kBaseSync) manager.SetMsgDispatch(&sync);
    if (c.hook == kBaseAsync) manager.SetMsgDispatch(async.get());
    bool deleted = false;
    TracedMsg* m = new TracedMsg(c.type, &deleted);
    m->m_bAutoDelete = c.autoDelete;
    manager.DispatchAndRelease(m);
    async.reset();  // joins its thread and frees what it still holds
    EXPECT_EQ(deleted, c.freedAfterDispatch) << "hook " << c.hook << " type " << c.type;
    // A surviving message is deleted here unless the keeping dispatcher holds it. For kKeeping
    // with type 32 its destructor does that, and a delete here would be the second one; for
    // kKeeping with type 68 nothing was kept, so the test must free it.
    if (!deleted && !(c.hook == kKeeping && c.autoDelete)) delete m;
  }
}

TEST(MsgManager, AsyncDispatcherFreesWhatItOwns) {
  // Declared outside the block, because the messages may be destroyed as late as the dispatcher's
  // destructor, which still writes these flags.
  bool deleted[3] = {false, false, false};
  {
    CMsgManager manager(nullptr, nullptr);
    CMsgDispatch async(nullptr, true);
    manager.SetMsgDispatch(&async);
    for (bool& d : deleted) manager.DispatchAndRelease(new TracedMsg(32, &d));
  }  // the dispatcher's destructor stops its thread and frees the rest
  for (bool d : deleted) EXPECT_TRUE(d);
}

TEST(MsgManager, TypeWithoutHandlerReachesLoggerThenDispatcher) {
  Journal journal;
  RecordingLogger logger(journal);
  RecordingDispatch dispatch(journal);
  CMsgManager manager(nullptr, nullptr);
  manager.SetLogger(&logger);
  manager.SetMsgDispatch(&dispatch);
  EXPECT_FALSE(manager.HasHandler(32));
  CMsg* m = new CMsg(32, 8, false, 0);
  // True tells the caller that the message is gone, so the test must not delete or read it
  // afterwards.
  EXPECT_TRUE(manager.Dispatch(m));  // the dispatcher freed it
  // One entry from the logger and one from the dispatcher, which share the journal.
  EXPECT_EQ(journal.Types(), (std::vector<int>{32, 32}));
}

TEST(MsgManager, HandlerTableRowsThatDoNothingAreRegistered) {
  CMsgManager manager(nullptr, nullptr);
  // These types have a row in the table even where it does nothing. HasHandler tells about that
  // row alone: a type without one, such as 32, still reaches the logger and the dispatcher.
  for (int type : {25, 26, 30, 39, 40, 64, 65, 66, 68, 69, 70, 75, 77, 78, 79, 80, 91})
    EXPECT_TRUE(manager.HasHandler(type)) << type;
  for (int type : {1, 23, 27, 32, 34, 76, 81, 82, 86, 90, 92}) EXPECT_FALSE(manager.HasHandler(type)) << type;
}

// Gives the shared fixture the suite name. In the tests below MakeFramework(2) builds a real-time
// framework and MakeFramework(1) a replay one.
class FrameworkTest : public FrameworkFixture {};

TEST_F(FrameworkTest, ThreadDispatchesBusMessagesInOrder) {
  MakeFramework(2);
  // Locals of the test, while the framework belongs to the fixture and lives longer. They must
  // therefore leave their pipes before the test returns.
  CMsgQueue trade, otherTrade, md;
  fw_->m_pMsgBus->GetTradePipe()->AddMsgQueue(&trade);
  fw_->m_pMsgBus->GetTradePipe()->AddMsgQueue(&otherTrade);
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
  // Put in a queue of its own, so the pipe has to look past one queue whose message is not due to
  // find the due one in the other.
  CMsg* late = new CMsg(40, 8, false, 0);
  late->SetTime(TicksAt(t0_ + 3600 * kSec));  // not due: must not hold up the rest
  otherTrade.Push(late);
  CMsg* result = new CMsg(32, 8, false, 0);
  result->SetTime(TicksAt(t0_ - kSec));
  trade.Push(result);
  md.Push(TickMsg(TickRecord(1, 9, 0, 1)));
  // The tick ranks behind the trade message, so once 78 is in the journal 32 must be there too.
  ASSERT_TRUE(journal_.WaitForType(78));
  EXPECT_EQ(journal_.Types(), (std::vector<int>{32, 78}));
  // Stopped first, so that the manager thread no longer takes messages while the queues are being
  // detached.
  fw_->m_pMsgManager->Stop();
  for (CMsgQueue* q : {&trade, &otherTrade}) fw_->m_pMsgBus->GetTradePipe()->DeleteMsgQueye(q);
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);
  EXPECT_TRUE(otherTrade.Empty());  // the stop's clear freed the late message
}

TEST_F(FrameworkTest, StartWhileRunningAndStopTwice) {
  MakeFramework(2);
  // The thread sets itself running; a Start afterwards sends nothing.
  ASSERT_TRUE(WaitUntil([this] { return fw_->m_pMsgManager->GetStatus() == 0; }));
  fw_->m_pMsgManager->Start();
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgManager->Stop();
  // One 82 for two calls: the second Stop finds the manager stopped and sends nothing.
  EXPECT_EQ(journal_.Types(), (std::vector<int>{82}));
  // Status 0 is running, 3 is stopped.
  EXPECT_EQ(fw_->m_pMsgManager->GetStatus(), 3);
  EXPECT_FALSE(fw_->m_pMsgBus->IsRunning());
  fw_->m_pMsgManager->Start();  // stopped: 81 goes out, the bus stays stopped
  EXPECT_EQ(journal_.Types(), (std::vector<int>{82, 81}));
  EXPECT_FALSE(fw_->m_pMsgBus->IsRunning());
}

// Stop is called without waiting for the thread to run. If the thread then set itself running
// regardless, the status would read 0 in place of 3. Fifty rounds give the two a chance to meet at
// different points.
TEST(MsgManagerThread, StopBeforeTheThreadStartsIsHonoured) {
  for (int i = 0; i < 50; ++i) {
    CMsgBus bus(nullptr);
    // Journal and logger are declared before the manager, so they outlive it and its thread.
    Journal journal;
    RecordingLogger logger(journal);
    CMsgManager manager(nullptr, &bus);
    manager.SetLogger(&logger);
    manager.Stop();
    EXPECT_EQ(manager.GetStatus(), 3);
    EXPECT_FALSE(bus.IsRunning());
    EXPECT_EQ(journal.Types(), (std::vector<int>{82}));
  }
}

// Nothing is expected by value: the test passes when the loops end without a hang, a crash or a
// sanitizer report. The bus is declared first so that it outlives the manager using it.
TEST(MsgManagerThread, ConstructAndDestroyAtOnce) {
  for (int i = 0; i < 20; ++i) {
    CMsgBus bus(nullptr);
    CMsgManager manager(nullptr, &bus);
  }
  for (int i = 0; i < 5; ++i) CFramework fw("DurozEvovar", 2);
}

// The report's handling flushes only the events held since it began: events
// an outer report's handling holds (a report handled inside another) stay
// held for that outer report.
TEST_F(FrameworkTest, ExecutionReportFlushesOnlyItsOwnHeldEvents) {
  MakeFramework(2);
  // Gives the wall clock a value that differs from t0, so that the time found in the report later
  // can only be this one.
  clock_.Set(t0_ + 42 * kSec);
  COrder order;
  CMsgBuffer* buffer = fw_->m_pMsgBuffer;
  // The answer marks where this report's held events begin; Flush takes it below. Two events are
  // emitted after it and stay held.
  const std::size_t outer = buffer->BeginReport();
  buffer->EmitNewOrder(&order);
  buffer->EmitOrderTraded(&order);
  CMsg* report = CMsg::Emplace<CExecutionReport>(69, 0, 5);
  CExecutionReport* r = Zelv::Plotwork::RecordOf<CExecutionReport>(report);
  // Starts at zero so that a time filled in during handling can be told from the initial value.
  r->m_time = TicksAt(0);
  struct TimeLogger : RecordingLogger {
    using RecordingLogger::RecordingLogger;
    // Reads the time inside the callback, as the message may be freed before DispatchAndRelease
    // returns.
    void OnMsg(CMsg* m) override {
      if (m->GetType() == 69) seen = TicksOf(Zelv::Plotwork::RecordOf<CExecutionReport>(m)->m_time);
      RecordingLogger::OnMsg(m);
    }
    // -1 would mean that no report reached the logger, 0 that its time was left untouched.
    std::int64_t seen = -1;
  } timeLogger(journal_);
  fw_->SetLogger(&timeLogger);
  fw_->m_pMsgManager->DispatchAndRelease(report);
  // Whatever the report itself raised went out before the logger saw it.
  std::vector<int> seen = journal_.Types();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 69);
  EXPECT_EQ(timeLogger.seen, t0_ + 42 * kSec);  // real time: the local clock's time
  EXPECT_EQ(buffer->GetHeldCount(), 2u);  // the outer report's two events
  // Closes the BeginReport above before the outer events are flushed.
  buffer->EndReport();
  buffer->Flush(outer);
  // The flush adds the two events in the order they were emitted: 55 for the new order, 59 for the
  // traded one.
  seen.push_back(55);
  seen.push_back(59);
  EXPECT_EQ(journal_.Types(), seen);
  // timeLogger is a local of this test, while the framework lives on in the fixture, so the
  // fixture's logger goes back in before the test returns.
  fw_->SetLogger(&logger_);
}

TEST_F(FrameworkTest, TickMovesClocksAndReachesBarsBeforeTheQuote) {
  struct Case {
    int mode;
    int tickSecond;  // 09:00:ss of the tick
    std::int64_t exchangeBefore;
    std::int64_t exchangeAfter;  // offsets from t0
    std::int64_t localAfter;
  };
  const std::vector<Case> cases = {
      {2, 5, 0, 5 * kSec, 0},             // real time: local follows the wall clock
      {2, 5, 10 * kSec, 10 * kSec, 0},    // the exchange clock never goes back
      {1, 5, 0, 5 * kSec, 5 * kSec},      // replay: local follows the tick
  };
  for (const Case& c : cases) {
    MakeFramework(c.mode);
    fw_->m_pExchangeTime->SetTime(TicksAt(t0_ + c.exchangeBefore));
    // A bar of one tick is opened and finished by the same tick, so a single message shows both
    // bar events.
    ASSERT_TRUE(fw_->m_pMsgManager->GetBarFactory()->AddNewItem(1, Zelv::Dealcore::btTickCount, 1));
    struct OrderLogger : RecordingLogger {
      OrderLogger(Journal& j, CFramework* f) : RecordingLogger(j), fw(f) {}
      void OnMsg(CMsg* m) override {
        // At each bar event, checks whether the quote of instrument 1 is already stored. One hit
        // is enough to keep the flag set.
        if (m->GetType() == 79) quoteBeforeBar = quoteBeforeBar || fw->GetMarketData(1) != nullptr;
        RecordingLogger::OnMsg(m);
      }
      CFramework* fw;
      bool quoteBeforeBar = false;
    } orderLogger(journal_, fw_.get());
    fw_->SetLogger(&orderLogger);
    // The journal is shared by the rows, and the previous framework still logged while it was
    // taken down.
    journal_.Clear();
    fw_->m_pMsgManager->DispatchAndRelease(TickMsg(TickRecord(1, 9, 0, c.tickSecond, 101.5)));
    EXPECT_EQ(journal_.Types(), (std::vector<int>{79, 79, 78})) << c.mode;  // opened, finished, tick
    EXPECT_FALSE(orderLogger.quoteBeforeBar);
    ASSERT_NE(fw_->GetMarketData(1), nullptr);
    EXPECT_EQ(fw_->GetMarketData(1)->m_dPrice, 101.5);
    ASSERT_NE(fw_->GetBarData(1, 0), nullptr);  // the finished bar is kept
    // Second row: the clock stands at 10 s and the tick says 5 s, so it stays at 10 s. First row:
    // it moves from 0 to 5 s.
    EXPECT_EQ(TicksOf(fw_->GetExchangeTime()), t0_ + c.exchangeAfter);
    EXPECT_EQ(TicksOf(fw_->GetLocalTime()), t0_ + c.localAfter);
    // The framework still logs while it shuts down, and orderLogger ends with this loop body, so
    // it is replaced before the reset.
    fw_->SetLogger(&logger_);
    fw_.reset();
  }
}

TEST_F(FrameworkTest, TimerMovesItsClockUnlessItReadsTheWallClock) {
  MakeFramework(2);
  int calls = 0;
  auto count = [&calls](CTimePoint, CMsg*) { ++calls; };
  // Exchange clock: moved to the timer's time.
  CTimer* ex = new CTimer(count, TicksAt(t0_ + 7 * kSec), nullptr);
  ASSERT_GE(fw_->m_pExchangeTime->AddTimer(ex), 0);
  // Taken off the queue as the bus would, then handled.
  CMsg* popped = fw_->m_pExchangeTime->GetTimerQueue()->Pop();
  ASSERT_EQ(popped, ex);
  fw_->m_pMsgManager->DispatchAndRelease(popped);
  EXPECT_EQ(TicksOf(fw_->GetExchangeTime()), t0_ + 7 * kSec);
  // Local clock in real time: left alone.
  CTimer* lo = new CTimer(count, TicksAt(t0_ + 7 * kSec), nullptr);
  // Set by hand, since this timer does not go through the clock's queue; the handler finds through
  // it which clock the timer belongs to.
  lo->m_pDateTime = fw_->m_pLocalTime;
  fw_->m_pMsgManager->DispatchAndRelease(lo);
  EXPECT_EQ(TicksOf(fw_->GetLocalTime()), t0_);
  // Both callbacks ran, though only the exchange clock was moved.
  EXPECT_EQ(calls, 2);
}

TEST_F(FrameworkTest, StopFreesTimersAndTheBarFactoryForgetsTheirCloses) {
  MakeFramework(2);
  Zelv::Tickhall::CBarFactory* factory = fw_->m_pMsgManager->GetBarFactory();
  // A 60-second bar closes by timer: the first tick opens it and puts the close on the local
  // clock's queue.
  ASSERT_TRUE(factory->AddNewItem(1, Zelv::Dealcore::btTime, 60));
  fw_->m_pMsgManager->DispatchAndRelease(TickMsg(TickRecord(1, 9, 0, 1)));
  EXPECT_EQ(factory->GetPendingCloseCount(), 1u);
  EXPECT_FALSE(fw_->m_pLocalTime->GetTimerQueue()->Empty());
  fw_->m_pMsgManager->Stop();
  // Stop's clear frees the timers, so the factory has to drop its pending closes with them or it
  // would hold pointers to freed timers. The open bar goes as well, while the item itself stays
  // registered.
  EXPECT_EQ(factory->GetPendingCloseCount(), 0u);
  EXPECT_TRUE(fw_->m_pLocalTime->GetTimerQueue()->Empty());
  EXPECT_EQ(factory->GetBarFactoryItem(1, Zelv::Dealcore::btTime, 60)->GetBarData(), nullptr);
  // The next tick opens a bar with a timer of its own.
  fw_->m_pMsgManager->DispatchAndRelease(TickMsg(TickRecord(1, 9, 0, 2)));
  EXPECT_EQ(factory->GetPendingCloseCount(), 1u);
  EXPECT_FALSE(fw_->m_pLocalTime->GetTimerQueue()->Empty());
}

TEST_F(FrameworkTest, TimersAndTicksThroughTheThread) {
  MakeFramework(2);
  CMsgQueue md;
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
  // Atomic because the callback runs on the manager thread while the test reads the count.
  std::atomic<int> fired{0};
  fw_->m_pExchangeTime->AddTimer3([&fired](CTimePoint, CMsg*) { fired.fetch_add(1); }, TicksAt(t0_ + 3 * kSec),
                                  nullptr);
  // The tick at 2 s is too early for the timer at 3 s; the one at 4 s releases it and is handled
  // after it. Hence 78, 77, 78.
  md.Push(TickMsg(TickRecord(1, 9, 0, 2)));
  md.Push(TickMsg(TickRecord(1, 9, 0, 4)));
  ASSERT_TRUE(journal_.WaitFor([](const std::vector<Seen>& s) { return s.size() >= 3; }));
  EXPECT_EQ(journal_.Types(), (std::vector<int>{78, 77, 78}));
  EXPECT_EQ(fired.load(), 1);
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);
}

TEST_F(FrameworkTest, StopOnTheManagerThreadDoesNotWaitForItself) {
  MakeFramework(2);
  CMsgManager* manager = fw_->m_pMsgManager;
  // Due at once, as its time is t0. The callback runs inside the manager thread's own turn, so a
  // Stop that waited for that turn to end would block for good.
  fw_->m_pLocalTime->AddTimer3([manager](CTimePoint, CMsg*) { manager->Stop(); }, TicksAt(t0_), nullptr);
  // The logger sees a message after its handler, so 77 in the journal means that the Stop inside
  // the callback has returned.
  ASSERT_TRUE(journal_.WaitForType(77));
  EXPECT_EQ(journal_.Types(), (std::vector<int>{82, 77}));  // 82 inside the timer's handling
  EXPECT_EQ(manager->GetStatus(), 3);
}

TEST_F(FrameworkTest, ManagerThreadFeedsAnAsyncDispatcher) {
  // Counted up wherever a message is destroyed, which may be the dispatcher's thread.
  std::atomic<int> freed{0};
  struct CountedMsg : CMsg {
    explicit CountedMsg(std::atomic<int>& n) : CMsg(32, 8, false, 0), n_(n) {}
    ~CountedMsg() override { n_.fetch_add(1); }
    std::atomic<int>& n_;
  };
  // Ends with the test, before the fixture's framework would. That is why fw_ is reset by hand
  // further down.
  CMsgDispatch async(nullptr, true);
  MakeFramework(2);
  fw_->SetMsgDispatch(&async);
  CMsgQueue trade;
  fw_->m_pMsgBus->GetTradePipe()->AddMsgQueue(&trade);
  constexpr int kCount = 500;
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i) {
      CMsg* m = new CountedMsg(freed);
      m->SetTime(TicksAt(t0_ - kSec));
      trade.Push(m);
    }
  });
  producer.join();
  // Waits until the logger has seen the 500 messages. Stopping earlier would let the clear free
  // queued ones that had not yet gone through the dispatcher.
  ASSERT_TRUE(WaitUntil([&] { return journal_.Get().size() >= kCount; }));
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgBus->GetTradePipe()->DeleteMsgQueye(&trade);
  fw_.reset();  // 82 and 86: not the dispatcher's to keep
  ASSERT_TRUE(WaitUntil([&] { return freed.load() == kCount; }));
}

}  // namespace
