// zelv-sanitize: asan
#include "Plotwork/RealTime/MsgBus.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlotworkTestSupport.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Tickhall/RuntimeDateTime.h"
#include "wincompat/Clock.h"

using namespace plotwork_test;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Plotwork::CMsgBus;
using Zelv::Tickhall::CRuntimeDateTime;
using Zelv::Tickhall::CTimer;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;
using Zelv::Util::CTimePoint;

namespace {

// One bus with both clocks, one queue in each pipe and named messages; all
// times are relative to 2016-05-05 09:00:00 local, the fake clock's start.
class BusRig {
 public:
  explicit BusRig(int mode) : mode_(mode) {
    clock_.SetLocal(2016, 5, 5, 9, 0, 0);
    t0_ = clock_.NowTicks();
    local_ = std::make_unique<CRuntimeDateTime>(1, mode);
    exchange_ = std::make_unique<CRuntimeDateTime>(0, mode);
    // The bus is given pointers to the queues inside the two clocks, so a timer added to a clock
    // reaches the bus without passing through a pipe.
    bus_.SetLocalTimerQueue(local_->GetTimerQueue());
    bus_.SetExchangeTimerQueue(exchange_->GetTimerQueue());
    bus_.GetTradePipe()->AddMsgQueue(&trade_);
    bus_.GetMarketDataPipe()->AddMsgQueue(&md_);
    bus_.GetServicePipe()->AddMsgQueue(&service_);
  }
  // Drains what a test left queued, so that leftovers do not show up in the leak check. A message
  // held by the bus is not in these queues; the bus frees that one itself.
  ~BusRig() {
    for (CMsgQueue* q : {&trade_, &md_, &service_})
      while (CMsg* m = q->Pop()) Zelv::Plotwork::DeleteMsg(m);
  }

  void LocalTimer(const std::string& name, std::int64_t offset) { AddTimer(*local_, name, t0_ + offset); }
  void ExchangeTimer(const std::string& name, std::int64_t offset) { AddTimer(*exchange_, name, t0_ + offset); }
  void Trade(const std::string& name, std::int64_t offset) { Push(trade_, Named(new CMsg(40, 8, false, 0), name), offset); }
  void Service(const std::string& name, std::int64_t offset) {
    Push(service_, Named(new CMsg(92, 8, false, 0), name), offset);
  }
  // A tick whose own time stamp is t0 + tickSeconds; its message time is
  // t0 + msgOffset.
  void Tick(const std::string& name, int tickSeconds, std::int64_t msgOffset = -kSec) {
    // With the default offset the message time is 08:59:59, already past on the fake clock, while
    // the record inside carries 09:00:00 plus tickSeconds. The two times are compared with
    // different things, so tests set them apart.
    Push(md_, Named(TickMsg(TickRecord(1, 9, 0, tickSeconds)), name), msgOffset);
  }

  // Turns until one answers null; the names in order.
  std::vector<std::string> Run() {
    std::vector<std::string> out;
    // A null ends the loop but does not mean empty queues: messages not yet due stay behind for a
    // later Run. A popped message belongs to the caller, hence the delete below.
    while (CMsg* m = bus_.PopTurn(mode_, local_.get())) {
      out.push_back(names_.count(m) ? names_[m] : "?");
      // The key is the message's address, which a later allocation may reuse, so the entry goes
      // before the message does.
      names_.erase(m);
      delete m;
    }
    return out;
  }

  // scoped_ takes the address of clock_, so clock_ must stay declared before it. Reverse
  // destruction then ends scoped_ first.
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_{&clock_};
  std::int64_t t0_ = 0;
  int mode_;
  // Declared before bus_, so the timer queues handed to the bus outlive it.
  std::unique_ptr<CRuntimeDateTime> local_, exchange_;
  CMsgBus bus_{nullptr};
  CMsgQueue trade_, md_, service_;

 private:
  CMsg* Named(CMsg* m, const std::string& name) {
    names_[m] = name;
    return m;
  }
  void Push(CMsgQueue& q, CMsg* m, std::int64_t offset) {
    // Stamped before the push, because the bus decides by this time whether the message is due.
    m->SetTime(TicksAt(t0_ + offset));
    q.Push(m);
  }
  void AddTimer(CRuntimeDateTime& clock, const std::string& name, std::int64_t at) {
    CTimer* timer = new CTimer(nullptr, TicksAt(at), nullptr);
    // A negative answer means the timer was refused. ASSERT_GE returns from this helper only; the
    // calling test goes on.
    ASSERT_GE(clock.AddTimer(timer), 0) << name;
    names_[timer] = name;
  }
  std::map<CMsg*, std::string> names_;
};

using Names = std::vector<std::string>;

// The sources are loaded in exactly the reverse of the expected order, so the result cannot come
// from arrival order. Modes 0 and 2 must agree.
TEST(MsgBus, RealTimeOrderOfTheFiveSources) {
  for (int mode : {0, 2}) {
    BusRig rig(mode);
    rig.Tick("tick", 5);
    rig.Service("service", -kSec);
    rig.Trade("trade", -kSec);
    rig.ExchangeTimer("exchange", 4 * kSec);  // due by the tick's 09:00:05
    rig.LocalTimer("local", 0);               // due by the wall clock
    EXPECT_EQ(rig.Run(), (Names{"local", "exchange", "trade", "service", "tick"})) << "mode " << mode;
  }
}

// In mode 1 the trade message overtakes the local timer. The tick's message time of t0 - 10 s is
// raised to t0, which makes the local timer at t0 just due.
TEST(MsgBus, ReplayOrderOfTheFiveSources) {
  BusRig rig(1);
  rig.Tick("tick", 5, -10 * kSec);  // older than the replay clock: restamped
  rig.Service("service", -kSec);
  rig.Trade("trade", -kSec);
  rig.ExchangeTimer("exchange", 4 * kSec);
  rig.LocalTimer("local", 0);  // due by the held message's (restamped) time
  EXPECT_EQ(rig.Run(), (Names{"trade", "local", "exchange", "service", "tick"}));
}

TEST(MsgBus, RowsOfTheOrder) {
  struct Case {
    const char* what;
    int mode;
    // Fills a fresh rig before the first Run.
    std::function<void(BusRig&)> load;
    Names first;      // until a turn answers null
    Names afterTenS;  // after the wall clock moved 10 s on
  };
  const std::vector<Case> cases = {
      {"exchange timer after the held tick stays", 0,
       [](BusRig& r) {
         // The held tick stands at 5 s, the timer at 6 s. Ten more seconds on the wall clock do
         // not release it either, as exchange timers are measured against ticks.
         r.ExchangeTimer("exchange", 6 * kSec);
         r.Tick("tick", 5);
       },
       {"tick"}, {}},
      {"no tick held: no exchange timer, whatever the wall clock", 0,
       [](BusRig& r) {
         r.ExchangeTimer("exchange", -60 * kSec);
         r.Trade("trade", -kSec);
       },
       {"trade"}, {}},
      {"a later tick releases the waiting exchange timer", 0,
       [](BusRig& r) {
         r.ExchangeTimer("exchange", 6 * kSec);
         r.Tick("early", 5);
       },
       {"early"}, {}},
      {"future trade message does not starve service and tick", 0,
       [](BusRig& r) {
         // Stamped 5 s ahead: not due at t0, due once the wall clock stands at t0 + 10 s.
         r.Trade("late trade", 5 * kSec);
         r.Service("service", -kSec);
         r.Tick("tick", 1);
       },
       {"service", "tick"}, {"late trade"}},
      {"future trade message in replay", 1,
       [](BusRig& r) {
         r.Trade("late trade", 5 * kSec);
         r.Tick("tick", 1);
       },
       {"tick"}, {"late trade"}},
      {"local timer not yet due waits for the wall clock", 0,
       [](BusRig& r) {
         r.LocalTimer("local", 5 * kSec);
         r.Trade("trade", -kSec);
       },
       {"trade"}, {"local"}},
      {"replay: local timer waits for a held message of its time", 1,
       [](BusRig& r) {
         // Unlike the real-time row above, the second list is empty: in replay the wall clock's 10
         // s do not make the timer due, and no held message reaches its time.
         r.LocalTimer("local", 5 * kSec);
         r.Trade("trade", -kSec);
       },
       {"trade"}, {}},
      {"timers of 2 s, 2 s, 1 s leave as 1 s, then the two 2 s in push order", 0,
       [](BusRig& r) {
         r.LocalTimer("t1", 2 * kSec);
         r.LocalTimer("t2", 2 * kSec);
         r.LocalTimer("t0", kSec);
       },
       {}, {"t0", "t1", "t2"}},
  };
  for (const Case& c : cases) {
    BusRig rig(c.mode);
    c.load(rig);
    EXPECT_EQ(rig.Run(), c.first) << c.what;
    // The same rig is run again, so the second list shows what the first Run left waiting.
    rig.clock_.Advance(10 * kSec);
    EXPECT_EQ(rig.Run(), c.afterTenS) << c.what;
  }
}

TEST(MsgBus, ExchangeTimerWaitsForATickOfItsTime) {
  BusRig rig(0);
  rig.ExchangeTimer("exchange", 6 * kSec);
  rig.Tick("early", 5);
  EXPECT_EQ(rig.Run(), (Names{"early"}));
  // 7 s is past the timer's 6 s. The timer leaves ahead of the tick that released it, so its
  // callback would run before that tick is handled.
  rig.Tick("late", 7);
  EXPECT_EQ(rig.Run(), (Names{"exchange", "late"}));
}

TEST(MsgBus, ReplayRestampsAnOldTickWithTheClockTime) {
  BusRig rig(1);
  rig.Tick("tick", 5, -10 * kSec);
  CMsg* m = rig.bus_.PopTurn(1, rig.local_.get());
  ASSERT_NE(m, nullptr);
  // The message time was raised from t0 - 10 s to t0. It is not taken from the record, whose own
  // stamp is 09:00:05.
  EXPECT_EQ(TicksOf(m->GetTime()), rig.t0_);
  delete m;
}

TEST(MsgBus, StoppedBusAnswersNullAtOnce) {
  BusRig rig(0);
  rig.Trade("trade", -kSec);
  rig.Tick("tick", 1);
  // Both messages are already due, so a null from Pop can only come from the stop.
  rig.bus_.StopRunning();
  const std::int64_t before = rig.clock_.NowTicks();
  EXPECT_EQ(rig.bus_.Pop(), nullptr);
  EXPECT_EQ(rig.clock_.NowTicks(), before);  // no poll slept
}

TEST(MsgBus, PopPollsUntilAMessageIsDue) {
  BusRig rig(0);
  // Due 3 ms after the start. PopTurn would answer null here at once; Pop has to keep trying until
  // the time has come.
  rig.Trade("trade", 3 * kMs);
  CMsg* m = rig.bus_.Pop();  // the fake clock's sleeps move time on
  ASSERT_NE(m, nullptr);
  EXPECT_GE(rig.clock_.NowTicks(), rig.t0_ + 3 * kMs);
  delete m;
}

TEST(MsgBus, ClearFreesQueuedMessagesAndTimersButKeepsTheHeldTick) {
  BusRig rig(0);
  rig.Tick("held", 1);
  rig.Tick("queued", 2);
  rig.Trade("trade", 5 * kSec);  // future-stamped
  rig.Trade("due", -kSec);
  rig.Service("service", -kSec);
  rig.LocalTimer("local", kSec);
  // Due by the held tick's 09:00:01, so in the real-time order this is what the first turn hands
  // out. The local timer, 1 s ahead of the wall clock, is not due yet.
  rig.ExchangeTimer("exchange", 0);
  // The first turn holds the first tick and hands out one message.
  delete rig.bus_.PopTurn(0, rig.local_.get());
  rig.bus_.Clear();
  EXPECT_TRUE(rig.trade_.Empty());
  EXPECT_TRUE(rig.md_.Empty());
  EXPECT_TRUE(rig.service_.Empty());
  EXPECT_TRUE(rig.local_->GetTimerQueue()->Empty());
  EXPECT_TRUE(rig.exchange_->GetTimerQueue()->Empty());
  ASSERT_NE(rig.bus_.GetPendingMsg(), nullptr);
  // Kept to show by address that the next turn hands out the very tick that was held before Clear,
  // not a copy or the queued one.
  CMsg* held = rig.bus_.GetPendingMsg();
  CMsg* m = rig.bus_.PopTurn(0, rig.local_.get());
  EXPECT_EQ(m, held);
  EXPECT_EQ(rig.bus_.GetPendingMsg(), nullptr);
  delete m;
}

TEST(MsgBus, ClearFreesTheSettlementText) {
  BusRig rig(0);
  char* text = new char[16];
  std::snprintf(text, 16, "settlement");
  // The text travels as a pointer inside the message. From the push on, the test frees neither;
  // both are left to Clear.
  CMsg* m = Zelv::Plotwork::NewPointerMsg(34, text);
  m->SetTime(TicksAt(rig.t0_ - kSec));
  rig.trade_.Push(m);
  rig.bus_.Clear();  // the leak check sees text and message freed
  EXPECT_TRUE(rig.trade_.Empty());
}

// A turn takes the tick out of its queue into the bus and hands out the trade message first. The
// rig's destructor drains the queues alone, so a tick not freed by the bus would show up as a
// leak.
TEST(MsgBus, DestructorFreesTheHeldMessage) {
  BusRig rig(0);
  rig.Tick("held", 1);
  rig.Trade("trade", -kSec);
  CMsg* m = rig.bus_.PopTurn(0, rig.local_.get());
  ASSERT_NE(m, nullptr);
  delete m;
  EXPECT_NE(rig.bus_.GetPendingMsg(), nullptr);  // freed with the bus
}

}  // namespace
