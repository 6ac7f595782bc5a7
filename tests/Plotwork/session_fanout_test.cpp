// zelv-sanitize: asan tsan
// Strategy sessions and the session manager: which sessions each event
// reaches, order events by strategy id, starting and stopping, a session
// stopped while another thread fans events out to it, and bars requested and
// a strategy stopped from another thread while the manager thread delivers
// ticks.
#include "Plotwork/Manager/StrategySessionManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/Scenario.h"
#include "PlotworkTestSupport.h"
#include "SessionTestSupport.h"
#include "wincompat/AssertRecorder.h"

using namespace plotwork_test;
using namespace session_test;
using Zelv::Dealcore::CAccountData;
using Zelv::Dealcore::CBarData;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CErrorMsg;
using Zelv::Dealcore::CExchangeStatus;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::COrder;
using Zelv::Plotwork::CStrategySession;
using Zelv::Plotwork::CStrategySessionManager;

namespace {

using Strings = std::vector<std::string>;

class SessionTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);
    // Session A holds trade provider ta and market-data provider ma; B holds
    // nothing; C holds ta but is never started.
    for (int i = 0; i < 3; ++i) {
      sessions_.push_back(std::make_unique<CStrategySession>(fw_.get()));
      strategies_.push_back(std::make_unique<RecordingStrategy>(sessions_[i].get(), "s" + std::to_string(i)));
      sessions_[i]->SetStrategy(strategies_[i].get());
    }
    sessions_[0]->AddTradeProvider(&ta_, true, false);
    sessions_[0]->AddMarketDataProvider(&ma_, false);
    sessions_[2]->AddTradeProvider(&ta_, true, false);
    Manager().StartStrategy(sessions_[0].get());
    Manager().StartStrategy(sessions_[1].get());
    for (auto& s : strategies_) s->Forget();
  }
  void TearDown() override {
    for (auto& s : sessions_)
      if (s->GetSessionId() >= 0) Manager().StopStragegy(s.get());
    strategies_.clear();
    sessions_.clear();
    FrameworkFixture::TearDown();
  }
  CStrategySessionManager& Manager() { return *fw_->m_pStrategySessionManager; }
  Strings SeenBy(int i) { return strategies_[i]->Seen(); }

  FakeTrade ta_;
  FakeMarketData ma_;
  std::vector<std::unique_ptr<CStrategySession>> sessions_;
  std::vector<std::unique_ptr<RecordingStrategy>> strategies_;
};

TEST_F(SessionTest, EachEventReachesTheRunningSessionsConcerned) {
  const int ta = ta_.GetProviderId(), ma = ma_.GetProviderId();
  CConnectionInfo reconnected;
  reconnected.m_nDisconnected = 1;
  struct Case {
    const char* name;
    std::function<void(CStrategySessionManager&)> raise;
    Strings a, b, c;  // what each session's strategy sees
  };
  const std::vector<Case> cases = {
      {"tick", [](auto& m) { CDepthMarketData d; m.OnMarketData(&d); }, {"tick"}, {"tick"}, {}},
      {"bar", [](auto& m) { CBarData b; m.OnBar(&b); }, {"bar"}, {"bar"}, {}},
      {"bar open", [](auto& m) { CBarData b; m.OnBarOpen(&b); }, {"baropen"}, {"baropen"}, {}},
      {"report", [&](auto& m) { CExecutionReport r(5); r.m_nProviderId = ta; m.OnExecutionReport(&r); }, {"report"}, {}, {}},
      {"report of another provider", [&](auto& m) { CExecutionReport r(5); r.m_nProviderId = ta + 100; m.OnExecutionReport(&r); }, {}, {}, {}},
      {"trade login", [&](auto& m) { CAccountData a; a.m_nProviderId = ta; m.OnTradeConnected(&a); }, {"tradeup"}, {}, {}},
      {"trade relogin", [&](auto& m) { CAccountData a; a.m_nProviderId = ta; a.m_pConnectionInfo = &reconnected; m.OnTradeConnected(&a); }, {"tradeup", "tradere"}, {}, {}},
      {"trade down", [&](auto& m) { CAccountData a; a.m_nProviderId = ta; m.OnTradeDisconnected(&a); }, {"tradedown"}, {}, {}},
      {"md login", [&](auto& m) { CAccountData a; a.m_nProviderId = ma; m.OnMarketDataConnected(&a); }, {"mdup"}, {}, {}},
      {"md relogin", [&](auto& m) { CAccountData a; a.m_nProviderId = ma; a.m_pConnectionInfo = &reconnected; m.OnMarketDataConnected(&a); }, {"mdup", "mdre"}, {}, {}},
      // The trade provider's id is not a market-data provider of the session.
      {"md login by a trade id", [&](auto& m) { CAccountData a; a.m_nProviderId = ta; m.OnMarketDataConnected(&a); }, {}, {}, {}},
      {"md down", [&](auto& m) { CAccountData a; a.m_nProviderId = ma; m.OnMarketDataDisconnected(&a); }, {"mddown"}, {}, {}},
      {"exchange", [&](auto& m) { CExchangeStatus e; e.m_nProviderId = ta; m.OnExchangeStatusChange(&e); }, {"exchange"}, {}, {}},
      {"instruments begin", [&](auto& m) { m.OnInstrumentBegin(ta); }, {"instbegin"}, {}, {}},
      {"instruments end", [&](auto& m) { m.OnInstrumentEnd(ta); }, {"instend"}, {}, {}},
      {"trade error", [&](auto& m) { CErrorMsg e; e.m_nProviderId = ta; e.m_nApiType = 0; m.OnError(&e); }, {"error"}, {}, {}},
      {"market-data error", [&](auto& m) { CErrorMsg e; e.m_nProviderId = ta; e.m_nApiType = 1; m.OnError(&e); }, {}, {}, {}},
      {"null records", [](auto& m) { m.OnMarketData(nullptr); m.OnExecutionReport(nullptr); m.OnError(nullptr); m.OnTradeConnected(nullptr); }, {}, {}, {}},
  };
  for (const Case& c : cases) {
    for (auto& s : strategies_) s->Forget();
    c.raise(Manager());
    EXPECT_EQ(SeenBy(0), c.a) << c.name;
    EXPECT_EQ(SeenBy(1), c.b) << c.name;
    EXPECT_EQ(SeenBy(2), c.c) << c.name;
  }
}

TEST_F(SessionTest, OrderEventsReachTheOneStrategyOfTheOrder) {
  COrder order;
  order.m_nStrategyID = strategies_[1]->GetStrategyId();
  Zelv::Dealcore::CTrade trade;
  Manager().OnNewOrder(&order);
  Manager().OnOrderStatusChanged(&order, 3);
  Manager().OnTrade(&order, &trade);
  Manager().OnTrade(&order, nullptr);  // both required
  Manager().OnOrderError(&order);
  Zelv::Dealcore::CReplaceOrder replace;
  replace.m_oldOrder.m_nStrategyID = order.m_nStrategyID;
  Manager().OnNewReplaceOrder(&replace);
  EXPECT_EQ(SeenBy(1), (Strings{"neworder", "status 3", "trade", "ordererror", "replace"}));
  EXPECT_TRUE(SeenBy(0).empty());
  // Unknown, negative and stopped-session ids reach nobody.
  for (int id : {-1, 100000, strategies_[2]->GetStrategyId()}) {
    order.m_nStrategyID = id;
    Manager().OnNewOrder(&order);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SeenBy(i).size(), i == 1 ? 5u : 0u);
}

TEST_F(SessionTest, StartRegistersOnceAndStopUnregisters) {
  wincompat::AssertRecorder asserts;
  CStrategySession empty(fw_.get());
  Manager().StartStrategy(&empty);  // no strategy: nothing
  EXPECT_EQ(empty.GetSessionId(), -1);
  const int id0 = sessions_[0]->GetSessionId();
  EXPECT_EQ(Manager().GetStrategySession(id0), sessions_[0].get());
  Manager().StartStrategy(sessions_[0].get());  // already has an id: not again
  EXPECT_TRUE(SeenBy(0).empty());
  EXPECT_EQ(asserts.count(), 1u);
  Manager().StopStragegy(sessions_[0].get());
  EXPECT_EQ(SeenBy(0), (Strings{"stop"}));
  EXPECT_EQ(sessions_[0]->GetStatus(), 2);
  EXPECT_EQ(Manager().GetStrategySession(id0), nullptr);
  // Stopping a stopped session changes nothing (a broken invariant).
  sessions_[0]->Stop();
  EXPECT_EQ(SeenBy(0), (Strings{"stop"}));
  EXPECT_EQ(asserts.count(), 2u);
  CDepthMarketData d;
  Manager().OnMarketData(&d);
  EXPECT_EQ(SeenBy(0), (Strings{"stop"}));
  EXPECT_EQ(SeenBy(1), (Strings{"tick"}));
  sessions_[0]->m_nSessionId = -1;  // TearDown: already stopped
}

TEST_F(SessionTest, ProvidersByIdAndTheDefault) {
  FakeTrade down(0), up(4);
  CStrategySession s(fw_.get());
  EXPECT_EQ(s.GetTradeProvider(-1), nullptr);
  s.AddTradeProvider(&up, false, false);
  EXPECT_EQ(s.GetTradeProvider(-1), &up);  // first connected
  s.AddTradeProvider(&down, true, false);
  EXPECT_EQ(s.GetTradeProvider(-1), &down);  // the default whatever its status
  EXPECT_EQ(s.GetTradeProvider(down.GetProviderId()), nullptr);  // by id only when connected
  EXPECT_EQ(s.GetTradeProvider(up.GetProviderId()), &up);
  EXPECT_TRUE(s.ContainTradeProvider(down.GetProviderId()));
  s.ForgetProvider(&down);
  EXPECT_FALSE(s.ContainTradeProvider(down.GetProviderId()));
  EXPECT_EQ(s.GetTradeProvider(-1), &up);
}

TEST_F(SessionTest, NamesChildrenAndPreSubscriptions) {
  auto* child = new RecordingStrategy(sessions_[1].get(), "child");
  strategies_[1]->AddStrategy(child, false);  // owned by its parent
  EXPECT_EQ(Manager().GetStrategyByName("s1"), strategies_[1].get());
  EXPECT_EQ(Manager().GetStrategyByName("child"), child);
  EXPECT_EQ(Manager().GetStrategyById(child->GetStrategyId()), child);
  EXPECT_EQ(fw_->GetStrategyByName("nobody"), nullptr);

  Zelv::Dealcore::CInstrumentLongCode code("rb1610", "SHFE");
  EXPECT_TRUE(sessions_[0]->AddSubscribe(-1, code));
  EXPECT_EQ(ta_.queries, (Strings{"margin rb1610", "commission rb1610"}));
  Zelv::Dealcore::CSubscribeInstrument pre;
  EXPECT_TRUE(fw_->m_pSubscriptionManager->GetPreSubscribe(strategies_[0]->GetStrategyId(), pre));
  Zelv::Dealcore::CInstrumentLongCode invalid;
  EXPECT_FALSE(sessions_[0]->AddSubscribe(-1, invalid));
}

TEST_F(SessionTest, APositionAnswerOpensAfterTheLastFlagOrALogin) {
  const int p = 7;
  EXPECT_TRUE(Manager().NotePositionMessage(p, false));
  EXPECT_FALSE(Manager().NotePositionMessage(p, false));
  EXPECT_FALSE(Manager().NotePositionMessage(p, true));
  EXPECT_TRUE(Manager().NotePositionMessage(p, true));  // a one-message answer
  EXPECT_TRUE(Manager().NotePositionMessage(p, false));
  Manager().ResetPositionAnswer(p);                     // a login in between
  EXPECT_TRUE(Manager().NotePositionMessage(p, false));
}

// A strategy that stops its own session from inside a tick does not wait for
// itself.
TEST_F(SessionTest, AStrategyStoppingItselfInsideATick) {
  struct SelfStopping : RecordingStrategy {
    using RecordingStrategy::RecordingStrategy;
    void DoMarketData(CDepthMarketData*) override {
      Note("tick");
      m_pFramework->m_pStrategySessionManager->StopStragegy(m_pStrategySession);
    }
  };
  CStrategySession session(fw_.get());
  SelfStopping strategy(&session, "self");
  session.SetStrategy(&strategy);
  Manager().StartStrategy(&session);
  CDepthMarketData d;
  Manager().OnMarketData(&d);
  Manager().OnMarketData(&d);
  EXPECT_EQ(strategy.Seen(), (Strings{"init", "start", "tick", "stop"}));
  EXPECT_EQ(session.GetStatus(), 2);
}

// Sessions stopped and freed on one thread while another fans ticks out:
// once StopStragegy returns, no tick is inside the session (the leak and
// use-after-free checks and the race detector watch this).
TEST_F(SessionTest, StoppedSessionsAreLeftBeforeTheyAreFreed) {
  struct Slow : RecordingStrategy {
    using RecordingStrategy::RecordingStrategy;
    void DoMarketData(CDepthMarketData*) override {
      ++ticks;
      std::this_thread::yield();
    }
    std::atomic<int> ticks{0};
  };
  std::atomic<bool> done{false};
  std::thread fan([&] {
    CDepthMarketData d;
    while (!done.load()) Manager().OnMarketData(&d);
  });
  for (int i = 0; i < 200; ++i) {
    auto session = std::make_unique<CStrategySession>(fw_.get());
    auto strategy = std::make_unique<Slow>(session.get(), "slow");
    session->SetStrategy(strategy.get());
    Manager().StartStrategy(session.get());
    while (strategy->ticks.load() == 0 && i % 20 == 0) std::this_thread::yield();
    Manager().StopStragegy(session.get());
  }
  done.store(true);
  fan.join();
}

// The manager thread delivers ticks while this thread requests bars through
// both AddBar roads and then stops the strategy: the bar factory is changed
// only on the manager thread, and the strategy's callbacks (plain members,
// no lock) never run on two threads at once (the race detector watches).
TEST_F(SessionTest, BarsRequestedAndAStrategyStoppedWhileTicksFlow) {
  struct Busy : Zelv::Plotwork::CStrategy {
    using CStrategy::CStrategy;
    void DoMarketData(CDepthMarketData*) override {
      ++ticks;
      seen.fetch_add(1);
    }
    void DoBar(CBarData*) override {
      ++bars;
      barsSeen.fetch_add(1);
    }
    void OnStrategyStop() override { ticksAtStop = ticks; }
    int ticks = 0, bars = 0, ticksAtStop = -1;  // the strategy's own, unguarded
    std::atomic<int> seen{0}, barsSeen{0};      // for the test's waits
  };
  struct Quiet : Zelv::Plotwork::CScenario {
    using CScenario::CScenario;
    void Run() override {}
  };
  constexpr int kInstrument = 7;
  Zelv::Util::CMsgQueue md;
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
  {
    Quiet scenario(fw_.get());
    auto* strategy = new Busy(scenario.GetSession(), "busy");
    scenario.StartStrategy(strategy);
    ASSERT_EQ(scenario.GetStatus(), 0);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
      for (int n = 0; !stop.load(); ++n) {
        md.Push(TickMsg(TickRecord(kInstrument, 9, n / 60 % 60, n % 60)));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    ASSERT_TRUE(WaitUntil([&] { return strategy->seen.load() > 20; }));
    Zelv::Dealcore::CInstrument instrument;
    instrument.m_nID = kInstrument;
    for (short size = 1; size <= 20; ++size) {
      EXPECT_TRUE(scenario.AddBar(&instrument, Zelv::Dealcore::btTickCount, size));
      EXPECT_TRUE(fw_->m_pInstrumentManager->AddBar(&instrument, Zelv::Dealcore::btVolume, size));
    }
    // Queued for the manager thread: a builder asked for twice is dropped
    // there, a size of 0 is refused here.
    EXPECT_TRUE(scenario.AddBar(&instrument, Zelv::Dealcore::btTickCount, 1));
    EXPECT_FALSE(scenario.AddBar(&instrument, Zelv::Dealcore::btTickCount, 0));
    // The one-tick bars finish on the ticks that follow.
    ASSERT_TRUE(WaitUntil([&] { return strategy->barsSeen.load() > 20; }));
    const int before = strategy->seen.load();
    ASSERT_TRUE(WaitUntil([&] { return strategy->seen.load() > before + 20; }));
    scenario.StopStrategy();
    EXPECT_EQ(scenario.GetStatus(), 2);
    // Stopped: the ticks that keep coming pass it by.
    const int atStop = strategy->ticksAtStop;
    EXPECT_GT(atStop, 0);
    stop.store(true);
    feeder.join();
    ASSERT_TRUE(WaitUntil([&] { return md.Empty(); }));
    EXPECT_EQ(strategy->ticks, atStop);
    EXPECT_GT(strategy->bars, 0);
  }
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);
}

}  // namespace

namespace {

using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;

// A trade provider that is itself a strategy: always ready for ticks.
class ReadyProvider : public Zelv::Plotwork::CStrategy, public Zelv::Dealcore::CTradeProvider {
 public:
  explicit ReadyProvider(CStrategySession* s)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CStrategy(s, "provider"), CTradeProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return true; }
  bool Replace(COrder*, COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override { return false; }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return true; }
  Zelv::Dealcore::CTradeProvider* GetTradeProvider() override { return CStrategy::GetTradeProvider(); }
  Zelv::Dealcore::CMarketDataProvider* GetMarketDataProvider() override { return CStrategy::GetMarketDataProvider(); }
};

// Only its own callback: the base's DoMarketData decides what reaches it.
class TickNoter : public Zelv::Plotwork::CStrategy {
 public:
  TickNoter(CStrategySession* s, std::string name, Journal& journal)
      : CStrategy(s, std::move(name)), journal_(journal) {}
  void OnMarketData(CDepthMarketData* t) override { journal_.Add(t->m_nInstrumentID, GetName()); }

 private:
  Journal& journal_;
};

class TickIndexTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);
    providerSession_ = std::make_unique<CStrategySession>(fw_.get());
    provider_ = std::make_unique<ReadyProvider>(providerSession_.get());
    for (const char* name : {"s0", "s1", "s2"}) {
      sessions_.push_back(std::make_unique<CStrategySession>(fw_.get()));
      strategies_.push_back(std::make_unique<TickNoter>(sessions_.back().get(), name, journal_));
      sessions_.back()->AddTradeProvider(provider_.get(), true, false);
      sessions_.back()->SetStrategy(strategies_.back().get());
      Manager().StartStrategy(sessions_.back().get());
    }
  }
  void TearDown() override {
    for (auto& s : sessions_)
      if (s->GetSessionId() >= 0) Manager().StopStragegy(s.get());
    strategies_.clear();
    sessions_.clear();
    provider_.reset();
    providerSession_.reset();
    FrameworkFixture::TearDown();
  }
  CStrategySessionManager& Manager() { return *fw_->m_pStrategySessionManager; }
  // The strategies a tick of the instrument reached, in order.
  Strings Tick(int instrumentId) {
    journal_.Clear();
    CDepthMarketData d = TickRecord(instrumentId, 9, 0, 1);
    Manager().OnMarketData(&d);
    Strings out;
    for (const Seen& s : journal_.Get()) out.push_back(s.text + ":" + std::to_string(s.type));
    return out;
  }
  Zelv::Plotwork::CStrategyInstrument& Held(int i) { return *strategies_[i]->GetStrategyInstrument(); }

  Journal journal_;
  std::unique_ptr<CStrategySession> providerSession_;
  std::unique_ptr<ReadyProvider> provider_;
  std::vector<std::unique_ptr<CStrategySession>> sessions_;
  std::vector<std::unique_ptr<TickNoter>> strategies_;
};

// A tick reaches the sessions whose strategy holds its instrument, in
// session order, and follows the instruments as they change between ticks.
TEST_F(TickIndexTest, ATickReachesOnlyTheStrategiesHoldingItsInstrument) {
  Held(0).Add(1);
  Held(0).Add(2);
  Held(1).Add(2);
  struct Step {
    const char* name;
    std::function<void()> change;
    int instrument;
    Strings reached;
  };
  const Step steps[] = {
      {"held by one", [] {}, 1, {"s0:1"}},
      {"held by two", [] {}, 2, {"s0:2", "s1:2"}},
      {"held by none", [] {}, 3, {}},
      {"added after the first ticks", [&] { Held(2).Add(3); }, 3, {"s2:3"}},
      {"removed", [&] { Held(0).Remove(1); }, 1, {}},
      {"the first session's own goes on", [] {}, 2, {"s0:2", "s1:2"}},
      {"cleared", [&] { Held(1).Clear(); }, 2, {"s0:2"}},
      {"a stopped session", [&] { Manager().StopStragegy(sessions_[0].get()); }, 2, {}},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(Tick(step.instrument), step.reached) << step.name;
  }
}

// An instrument only a child holds (registered with its parent) brings the
// parent's session the tick; the child takes it.
TEST_F(TickIndexTest, AChildsInstrumentReachesItThroughItsParent) {
  auto* inst = new Zelv::Dealcore::CInstrument;
  inst->m_strSymbol = "c1";
  inst->m_strExchangeID = "SHFE";
  ASSERT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
  const int id = inst->m_nID;
  EXPECT_EQ(Tick(id), Strings{});
  auto* child = new TickNoter(sessions_[1].get(), "child", journal_);
  child->GetStrategyInstrument()->Add(id);
  strategies_[1]->AddStrategy(child);  // owned by its parent
  EXPECT_EQ(Tick(id), Strings{"child:" + std::to_string(id)});
}

// Sessions come and go while the manager thread delivers ticks of the
// instruments they hold: no tick reaches a session after its stop returned.
TEST_F(TickIndexTest, SessionsComeAndGoWhileTicksFlow) {
  for (int i = 0; i < 3; ++i) Held(i).Add(7);
  CMsgQueue md;
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    while (!stop.load()) {
      if (md.GetSize() < 100) md.Push(TickMsg(TickRecord(7, 9, 0, 1)));
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 20; ++round) {
    auto session = std::make_unique<CStrategySession>(fw_.get());
    auto strategy = std::make_unique<TickNoter>(session.get(), "late", journal_);
    session->AddTradeProvider(provider_.get(), true, false);
    session->SetStrategy(strategy.get());
    strategy->GetStrategyInstrument()->Add(7);
    Manager().StartStrategy(session.get());
    Manager().StopStragegy(session.get());
    journal_.Clear();
    // Ticks go on reaching the three others, never the stopped one.
    ASSERT_TRUE(journal_.WaitFor([](const std::vector<Seen>& seen) { return seen.size() >= 6; })) << round;
    for (const Seen& seen : journal_.Get()) EXPECT_NE(seen.text, "late") << round;
    strategy.reset();
    session.reset();
  }
  stop.store(true);
  producer.join();
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);
  while (CMsg* m = md.Pop()) Zelv::Plotwork::DeleteMsg(m);
}

}  // namespace
