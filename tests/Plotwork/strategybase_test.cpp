// zelv-sanitize: asan tsan
// The strategy base: run states, instruments, providers, the tick gate, the
// event entry points with their forwarding to children, the order functions
// and the parameters.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/BarData.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/Strategy.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CPosition;

// A trade provider whose status the test sets; Connect makes it ready.
class FakeTradeProvider : public Zelv::Dealcore::CTradeProvider {
 public:
  // The connection base is named here beside the direct base, which C++ allows only because it is
  // a virtual base: the most derived class has to construct it itself.
  explicit FakeTradeProvider(int status, std::set<int>* pDestroyed)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CTradeProvider(Zelv::Dealcore::ctCtp), m_pDestroyed(pDestroyed) {
    m_nConnStatus = status;
    m_pConnectionInfo = &m_info;
    // Kept as a copy, so the destructor reports the id the provider had when it was built.
    m_id = GetProviderId();
  }
  // A test cannot look at a provider once it is deleted, so the destructor leaves the id in a set
  // the test owns. The set has to outlive the provider; a null pointer turns the record off.
  ~FakeTradeProvider() override {
    if (m_pDestroyed != nullptr) m_pDestroyed->insert(m_id);
  }
  // Becomes ready before returning, without looking at the connection info, so a caller sees the
  // provider connected as soon as the call ends.
  int Connect(CConnectionInfo*) override {
    ++m_nConnects;
    m_nConnStatus = Zelv::Dealcore::csReady;
    return 0;
  }
  // Status 0 is also what StopReleasesOnlyProvidersItConnected passes to build a provider that is
  // down; the counter shows whether a stop reached this call.
  void DisConnect() override {
    ++m_nDisconnects;
    m_nConnStatus = 0;
  }
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return true; }
  bool Replace(COrder*, COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override { return false; }
  // A fixed nonzero answer, so ProviderRules can tell a call that arrived here (7) from the 0
  // returned for an unknown provider id.
  int GetMaxHand(int, bool) override { return 7; }
  bool Request(int, char*) override { return true; }
  // Overwrites the caller's vector in either case and returns false when no positions were set,
  // which is the state of a provider the test has not filled.
  bool GetPosition(std::vector<CPosition>& out) override {
    out = m_vecPositions;
    return !out.empty();
  }

  CConnectionInfo m_info{Zelv::Dealcore::ctCtp};
  std::set<int>* m_pDestroyed;
  int m_id;
  int m_nConnects = 0;
  int m_nDisconnects = 0;
  std::vector<CPosition> m_vecPositions;
};

// Ready from construction on, with every subscribe call doing nothing. Whether an instrument is
// subscribed is therefore read from the framework's subscription manager, not from this provider.
class FakeMdProvider : public Zelv::Dealcore::CMarketDataProvider {
 public:
  FakeMdProvider() : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
    m_pConnectionInfo = &m_info;
  }
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(CInstrumentLongCode&) override {}
  void Subscribe(CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
  CConnectionInfo m_info{Zelv::Dealcore::ctCtp};
};

// Records every callback as "<name>:<event>[:<arg>]" into a shared log.
class Rec : public CStrategy {
 public:
  // The log is held by reference and shared by parent and child, so one vector shows the order of
  // callbacks across strategies. It has to outlive each recorder.
  Rec(CStrategySession* s, std::string name, std::vector<std::string>& log) : CStrategy(s, std::move(name)), m_log(log) {}
  void Note(const std::string& what) { m_log.push_back(GetName() + ":" + what); }
  void OnStrategyInit() override { Note("init"); }
  void OnStrategyStart() override { Note("start"); }
  void OnStrategyStop() override { Note("stop"); }
  void OnMarketData(Zelv::Dealcore::CDepthMarketData* t) override { Note("tick:" + std::to_string(t->m_nInstrumentID)); }
  void OnBar(Zelv::Dealcore::CBarData* b) override { Note("bar:" + std::to_string(b->m_nInstrumentID)); }
  // The argument is the strategy id in the order, not the recorder's own id: a parent given a
  // child's order logs "p:new:" followed by the child's id.
  void OnNewOrder(COrder* o) override { Note("new:" + std::to_string(o->m_nStrategyID)); }
  void OnPendingNewOrder(COrder* o) override { Note("pending:" + std::to_string(o->m_nID)); }
  void OnSendOrder(COrder*) override { Note("send"); }
  void OnOrderFailed(COrder*) override { Note("failed"); }
  void OnTrade(COrder*, Zelv::Dealcore::CTrade*) override { Note("trade"); }
  void OnPositionOpend(CPortfolioPosition*) override { Note("opened"); }
  void OnTradeConnected(Zelv::Dealcore::CAccountData*) override { Note("tradeConnected"); }
  void OnParamChange(CStrategyParameterInfo* p) override { Note("param:" + p->m_strName); }
  std::vector<std::string>& m_log;
};

// A trade provider that is itself a strategy (as a sell-side strategy is).
class StrategyProvider : public CStrategy, public Zelv::Dealcore::CTradeProvider {
 public:
  // The virtual connection base is constructed first, whatever its place in this list; the
  // strategy and trade provider parts follow.
  explicit StrategyProvider(CStrategySession* s)
      : CStrategy(s, "provider"), CConnectionProvider(Zelv::Dealcore::ctCtp), CTradeProvider(Zelv::Dealcore::ctCtp) {}
  // Reports success but leaves the status alone, so a test that needs this provider ready sets
  // m_nConnStatus itself.
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return true; }
  bool Replace(COrder*, COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override { return false; }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return true; }
  // This and the next override settle on the strategy's version, so a call through any base that
  // declares the virtual function ends up there.
  Zelv::Dealcore::CTradeProvider* GetTradeProvider() override { return CStrategy::GetTradeProvider(); }
  Zelv::Dealcore::CMarketDataProvider* GetMarketDataProvider() override { return CStrategy::GetMarketDataProvider(); }
};

class StrategyBaseTest : public plotwork_test::FrameworkFixture {
 protected:
  // The framework has to exist first, because the session is built on a pointer to it. The market
  // data provider is a plain member of the fixture, not a heap object handed over.
  void SetUp() override {
    MakeFramework(0);
    session_ = std::make_unique<CStrategySession>(fw_.get());
    session_->AddMarketDataProvider(&md_, false);
  }
  // Undoes the set-up in reverse: strategies were built with a pointer to the session, and the
  // session with a pointer to the framework, which the base class handles last.
  void TearDown() override {
    strategies_.clear();
    session_.reset();
    FrameworkFixture::TearDown();
  }
  // The fixture owns the recorder; the returned pointer is good until strategies_ is cleared.
  // Children are created with plain new instead, because the parent they are added to frees them.
  Rec* NewRec(const std::string& name) {
    strategies_.push_back(std::make_unique<Rec>(session_.get(), name, log_));
    return static_cast<Rec*>(strategies_.back().get());
  }
  // A ready provider held by the session (owned by the trade registry).
  FakeTradeProvider* NewTrade(int status = Zelv::Dealcore::csReady) {
    auto* p = new FakeTradeProvider(status, &destroyed_);
    fw_->m_pTradeProviderManager->AddProvider(p);
    return p;
  }
  // An instrument held by the instrument manager.
  CInstrument* NewInstrument(const std::string& symbol, int providerId = -1) {
    auto* inst = new CInstrument;
    inst->m_strSymbol = symbol;
    inst->m_strExchangeID = "SHFE";
    inst->m_nProviderId = providerId;
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
    return inst;
  }
  // Looks under the market data provider's id, not the id stored in the instrument. So cu1612,
  // which carries a trade provider's id, is still found under md_.
  bool Subscribed(CInstrument* inst) {
    CInstrumentLongCode code(inst->m_strSymbol, inst->m_strExchangeID);
    return fw_->m_pSubscriptionManager->Contains(md_.GetProviderId(), code);
  }
  // Empties the log as it returns it, so each expectation covers only the events since the last
  // call. Called without using the result, it discards events that the next check should not see.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }

  provider_fakes::TradeFactory tradeFactory_;
  FakeMdProvider md_;
  std::set<int> destroyed_;
  std::unique_ptr<CStrategySession> session_;
  // Declared before strategies_, so it is destroyed after any recorder still in that list, each of
  // which refers to it.
  std::vector<std::string> log_;
  // Held through the common base so that recorders and strategy providers fit in one list in order
  // of creation; strategies_[1] in the first test relies on that order.
  std::vector<std::unique_ptr<CStrategyBase>> strategies_;
};

using V = std::vector<std::string>;

// Ids are compared with the first one rather than with fixed numbers, so strategies made earlier
// in the process do not matter. If a gets n, the provider of another class gets n + 1 and c gets n
// + 2.
TEST_F(StrategyBaseTest, IdsCountOverEveryStrategyClass) {
  Rec* a = NewRec("a");
  strategies_.push_back(std::make_unique<StrategyProvider>(session_.get()));
  Rec* c = NewRec("c");
  EXPECT_EQ(strategies_[1]->GetStrategyId(), a->GetStrategyId() + 1);
  EXPECT_EQ(c->GetStrategyId(), a->GetStrategyId() + 2);
  EXPECT_EQ(a->GetStatus(), CStrategyBase::rsStopped);
  EXPECT_GE(a->GetPortfolioId(), 0);
  EXPECT_EQ(fw_->m_pPortfolioManager->GetPortfolioById(a->GetPortfolioId()), a->GetPortfolio());
}

TEST_F(StrategyBaseTest, DestructorRemovesPortfolioAndFreesChildrenAndParameters) {
  Rec* parent = NewRec("p");
  // Both portfolio ids are read before the strategies are freed, since neither parent nor child
  // can be asked afterwards.
  const int portfolioId = parent->GetPortfolioId();
  auto* child = new Rec(session_.get(), "c", log_);
  const int childPortfolio = child->GetPortfolioId();
  parent->AddStrategy(child);
  int value = 3;
  parent->AddParameter("n", 1, &value, "first");
  strategies_.clear();  // the leak check sees the child and the parameter freed
  EXPECT_EQ(fw_->m_pPortfolioManager->GetPortfolioById(portfolioId), nullptr);
  EXPECT_EQ(fw_->m_pPortfolioManager->GetPortfolioById(childPortfolio), nullptr);
}

TEST_F(StrategyBaseTest, RunStatesAndChildren) {
  // Collects failed asserts instead of letting them end the run, so the test can require none up
  // to the regular stop and one after the repeated stop.
  wincompat::AssertRecorder asserts;
  Rec* parent = NewRec("p");
  auto* child = new Rec(session_.get(), "c", log_);
  parent->AddStrategy(child);  // parent stopped: the child is not started
  EXPECT_EQ(child->GetParent(), parent);
  EXPECT_EQ(child->GetStatus(), CStrategyBase::rsStopped);
  parent->StrategyInit();
  // A second init has no effect: the log below holds one "init" for the parent and one for the
  // child, each parent entry ahead of the child's.
  parent->StrategyInit();
  parent->DoStart();
  EXPECT_EQ(Take(), (V{"p:init", "c:init", "p:start", "c:start"}));
  EXPECT_EQ(child->GetStatus(), CStrategyBase::rsRunning);

  parent->DoSusPend();
  EXPECT_EQ(parent->GetStatus(), CStrategyBase::rsSuspended);
  Zelv::Dealcore::CAccountData account;
  parent->DoTradeConnected(&account);  // a suspended parent passes nothing on
  EXPECT_TRUE(Take().empty());

  // A suspended strategy is resumed by the same call that starts a stopped one. What it logs on
  // the way is discarded, so the stop sequence below stands alone.
  parent->DoStart();
  Take();
  child->DoStop();  // stopped by itself first: the parent's stop skips it
  parent->DoStop();
  EXPECT_EQ(Take(), (V{"c:stop", "p:stop"}));
  EXPECT_EQ(asserts.count(), 0u);
  // Stopping a strategy that is already stopped raises an assert and calls no callback.
  parent->DoStop();
  EXPECT_TRUE(asserts.saw("false"));
  EXPECT_TRUE(Take().empty());
}

TEST_F(StrategyBaseTest, InstrumentsPositionsAndSubscriptions) {
  FakeTradeProvider* trade = NewTrade();
  Rec* s = NewRec("s");
  s->SetTradeProvider(trade);
  CInstrument* rb = NewInstrument("rb1610");
  EXPECT_TRUE(s->AddInstrument(rb));
  EXPECT_TRUE(s->AddInstrument(rb->m_nID));  // twice: one entry, true
  EXPECT_EQ(s->GetStrategyInstrument()->m_vecInstrumentId, std::vector<int>{rb->m_nID});
  EXPECT_NE(s->GetPortfolio()->GetPosition(rb->m_nID), nullptr);
  EXPECT_FALSE(Subscribed(rb));  // stopped: recorded only
  s->DoStart();
  EXPECT_TRUE(Subscribed(rb));

  // An empty symbol is refused outright, while an unknown but named one is also answered with
  // false yet remembered, under exchange and symbol joined: "SHFE" and "cu1612" give "SHFEcu1612".
  EXPECT_FALSE(s->AddInstrument("", "SHFE"));
  EXPECT_TRUE(s->GetPendingInstruments().empty());
  EXPECT_FALSE(s->AddInstrument("cu1612", "SHFE"));
  EXPECT_EQ(s->GetPendingInstruments().count("SHFEcu1612"), 1u);
  CInstrument* cu = NewInstrument("cu1612", trade->GetProviderId());
  // Tries the remembered instruments again. The instrument manager knows cu1612 by now, so it
  // moves from the pending set to the strategy's own instruments.
  s->_AddInstrument();
  EXPECT_TRUE(s->GetPendingInstruments().empty());
  EXPECT_TRUE(s->GetStrategyInstrument()->Contains(cu->m_nID));
  EXPECT_TRUE(Subscribed(cu));  // running: subscribed at once
}

TEST_F(StrategyBaseTest, StartSynchronisesBrokerPositionsOnce) {
  FakeTradeProvider* trade = NewTrade();
  CInstrument* rb = NewInstrument("rb1610", trade->GetProviderId());
  CPosition p;
  p.m_nProviderId = trade->GetProviderId();
  p.m_nInstrumentId = rb->m_nID;
  p.m_strInstrumentId = "rb1610";
  p.m_strExchangeId = "SHFE";
  p.m_nLongShort = Zelv::Dealcore::posLong;
  p.m_nTotalPosition = 4;
  // The strategy is never given rb1610 by hand; it learns of both the instrument and the position
  // of 4 from this answer when it starts.
  trade->m_vecPositions = {p};
  Rec* s = NewRec("s");
  s->SetTradeProvider(trade);
  s->DoStart();
  EXPECT_TRUE(s->GetStrategyInstrument()->Contains(rb->m_nID));
  EXPECT_DOUBLE_EQ(s->GetLongPosition(rb->m_nID), 4);
  s->DoStop();
  s->DoStart();  // the new answer replaces the earlier snapshot
  // Adding the second answer to the first would give 8 here.
  EXPECT_DOUBLE_EQ(s->GetLongPosition(rb->m_nID), 4);
  EXPECT_TRUE(s->HasLongPosition(rb->m_nID));
  EXPECT_FALSE(s->HasShortPositionById(rb->m_nID));
}

TEST_F(StrategyBaseTest, ProviderRules) {
  FakeTradeProvider* deflt = NewTrade();
  session_->AddTradeProvider(deflt, true, false);
  // Logged in is one step short of ready, so the strategy's own provider is passed over for the
  // session's default until the status is raised below.
  FakeTradeProvider* own = NewTrade(Zelv::Dealcore::csLoggedIn);
  Rec* s = NewRec("s");
  s->SetTradeProvider(own);
  EXPECT_EQ(s->GetTradeProvider(), deflt);  // logged in, not ready
  own->m_nConnStatus = Zelv::Dealcore::csReady;
  EXPECT_EQ(s->GetTradeProvider(), own);
  // -1 asks for the id of the provider in use; another id comes back as given, without being
  // replaced by the strategy's own.
  EXPECT_EQ(s->GetTradeProviderId(-1), own->GetProviderId());
  EXPECT_EQ(s->GetTradeProviderId(42), 42);
  EXPECT_EQ(s->GetMarketDataProvider(), &md_);
  EXPECT_EQ(s->GetMaxHand(own->GetProviderId(), 0, true), 7);
  EXPECT_EQ(s->GetMaxHand(9999, 0, true), 0);
}

// Stop disconnects and removes only what this strategy's own Connect brought
// up; a shared client that was up before stays connected.
TEST_F(StrategyBaseTest, StopReleasesOnlyProvidersItConnected) {
  // In the first turn the provider is ready before the start, so Stop must leave it alone. In the
  // second it starts at status 0, Start brings it up, and Stop has to disconnect it, clear the
  // strategy's pointer and take it out of the registry.
  for (bool upBefore : {true, false}) {
    SCOPED_TRACE(upBefore);
    destroyed_.clear();
    FakeTradeProvider* trade = NewTrade(upBefore ? Zelv::Dealcore::csReady : 0);
    const int id = trade->GetProviderId();
    // The framework and its instrument manager live through both turns, so each turn uses a symbol
    // of its own.
    CInstrument* rb = NewInstrument(upBefore ? "rb1610" : "rb1701", id);
    session_->AddTradeProvider(trade, true, false);
    Rec* s = NewRec("s");
    s->SetTradeProvider(trade);
    s->AddInstrument(rb);
    session_->SetStrategy(s);
    session_->Start();  // subscribing connects the instrument's provider when down
    EXPECT_TRUE(trade->IsConnected());
    EXPECT_EQ(s->ConnectedByThisStrategy(id), !upBefore);
    session_->Stop();
    if (upBefore) {
      EXPECT_EQ(trade->m_nDisconnects, 0);
      EXPECT_EQ(s->m_pTradeProvider, trade);
      EXPECT_EQ(destroyed_.count(id), 0u);
    } else {
      EXPECT_EQ(s->m_pTradeProvider, nullptr);
      EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderByID(id), nullptr);
      // The provider is gone from the registry at once, but its deletion may come later, so the
      // test waits for the destructor's entry instead of checking it immediately.
      EXPECT_TRUE(plotwork_test::WaitUntil([&] { return destroyed_.count(id) == 1; }));
    }
    // The strategy refers to the session, so it goes first. The fresh session then starts the next
    // turn without the provider added in this one.
    strategies_.clear();
    session_ = std::make_unique<CStrategySession>(fw_.get());
    session_->AddMarketDataProvider(&md_, false);
  }
}

// Ticks reach a strategy only while its trade provider is ready: a trade
// client at connection status 4 with API status 14, 15 or 16, or a provider
// that is a strategy.
TEST_F(StrategyBaseTest, TickGate) {
  CDurozEvovar client(fw_.get(), Zelv::Dealcore::ctCtp);
  ASSERT_EQ(client.Connect(provider_fakes::NewInfo("u1")), 0);
  ASSERT_TRUE(plotwork_test::WaitUntil([&] { return client.IsConnected(); }));
  auto* fake = provider_fakes::TradeWorld::Get().live.at(0);
  CInstrument* rb = NewInstrument("rb1610");
  Rec* s = NewRec("s");
  s->AddInstrument(rb);
  s->DoStart();
  Take();
  s->SetTradeProvider(&client);
  auto tick = plotwork_test::TickRecord(rb->m_nID, 9, 0, 1);
  const struct {
    int api;
    // 13 sits just below the accepted range and 14 to 16 fill it; the connection stays ready
    // throughout, so the API status alone decides each row.
    bool delivered;
  } rows[] = {{13, false}, {14, true}, {15, true}, {16, true}, {-1, false}, {2, false}};
  for (auto& row : rows) {
    fake->SetApiStatus(static_cast<Zelv::Dealcore::ETradeApiStatus>(row.api));
    s->DoMarketData(&tick);
    EXPECT_EQ(Take().size(), row.delivered ? 1u : 0u) << row.api;
  }
  fake->SetApiStatus(Zelv::Dealcore::tasIdle);
  fake->m_nConnStatus = Zelv::Dealcore::csLoggedIn;  // not ready: the session's default (none)
  s->DoMarketData(&tick);
  EXPECT_TRUE(Take().empty());
  // With no provider of its own, the strategy depends on the session's default, which is the
  // strategy provider added below. The tick then passes without any API status.
  s->SetTradeProvider(nullptr);

  auto* provider = new StrategyProvider(session_.get());
  strategies_.emplace_back(provider);
  session_->AddTradeProvider(provider, true, false);
  provider->m_nConnStatus = Zelv::Dealcore::csReady;
  s->DoMarketData(&tick);
  EXPECT_EQ(Take(), V{"s:tick:" + std::to_string(rb->m_nID)});
  session_.reset();  // before the client goes
  strategies_.clear();
  // The client is a local variable, so the registry has to let go of it before the function
  // returns and destroys it.
  fw_->m_pTradeProviderManager->UnRegisterProvider(&client);
}

// A tick or bar of an instrument only a child holds reaches the child once
// (registered once although the parent's start subscribes it twice); a
// disabled parent still forwards.
TEST_F(StrategyBaseTest, MarketDataForwardingToChildren) {
  auto* provider = new StrategyProvider(session_.get());
  strategies_.emplace_back(provider);
  provider->m_nConnStatus = Zelv::Dealcore::csReady;
  session_->AddTradeProvider(provider, true, false);
  CInstrument* a = NewInstrument("a1");
  CInstrument* b = NewInstrument("b1");
  Rec* parent = NewRec("p");
  auto* child = new Rec(session_.get(), "c", log_);
  // The two instruments are kept apart, a with the parent and b with the child, so each log entry
  // shows which strategy an event was meant for.
  parent->AddInstrument(a);
  child->AddInstrument(b);
  parent->AddStrategy(child);
  parent->DoStart();
  Take();
  EXPECT_EQ(parent->GetInstrumentStrategies(b->m_nID).size(), 1u);
  EXPECT_EQ(child->GetPortfolio()->m_pParent, parent->GetPortfolio());
  auto tb = plotwork_test::TickRecord(b->m_nID, 9, 0, 1);
  auto ta = plotwork_test::TickRecord(a->m_nID, 9, 0, 1);
  parent->DoMarketData(&tb);
  parent->DoMarketData(&ta);
  Zelv::Dealcore::CBarData bar;
  bar.m_nInstrumentID = b->m_nID;
  parent->DoBar(&bar);
  const std::string ida = std::to_string(a->m_nID), idb = std::to_string(b->m_nID);
  // The parent logs nothing for b, and its own tick of a is not passed down to the child.
  EXPECT_EQ(Take(), (V{"c:tick:" + idb, "p:tick:" + ida, "c:bar:" + idb}));
  parent->m_bEnabled = false;
  // Disabling silences only the parent's own callback: the tick of a leaves no entry, while the
  // tick of b still reaches the child.
  parent->DoMarketData(&ta);
  parent->DoMarketData(&tb);
  EXPECT_EQ(Take(), V{"c:tick:" + idb});
}

// Order, trade and position events: the gate, the own callback and the child
// the order belongs to.
TEST_F(StrategyBaseTest, OrderTradeAndPositionEvents) {
  wincompat::AssertRecorder asserts;
  FakeTradeProvider* trade = NewTrade();
  session_->AddTradeProvider(trade, true, false);
  Rec* parent = NewRec("p");
  auto* child = new Rec(session_.get(), "c", log_);
  parent->AddStrategy(child);
  // The run goes through the session manager rather than DoStart, and the session holds the trade
  // provider, so the orders below meet a running strategy and a known provider.
  session_->SetStrategy(parent);
  fw_->m_pStrategySessionManager->StartStrategy(session_.get());
  ASSERT_TRUE(parent->IsRunning());
  Take();
  COrder order;
  order.m_nProviderId = trade->GetProviderId();
  order.m_nStrategyID = child->GetStrategyId();
  parent->DoNewOrder(&order);
  const std::string cid = std::to_string(child->GetStrategyId());
  EXPECT_EQ(Take(), (V{"p:new:" + cid, "c:new:" + cid}));
  Zelv::Dealcore::CTrade fill;
  parent->DoTrade(&order, &fill);  // never forwarded
  EXPECT_EQ(Take(), V{"p:trade"});
  // Each of the next two orders has a single fault. This one keeps the valid provider but names no
  // strategy; the second gets its strategy id back and an unknown provider. Both are dropped
  // without a callback or an assert.
  order.m_nStrategyID = -1;
  parent->DoNewOrder(&order);
  order.m_nStrategyID = child->GetStrategyId();
  order.m_nProviderId = 9999;  // not held by the session
  parent->DoNewOrder(&order);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(asserts.count(), 0u);

  CPortfolioPosition position(child->GetPortfolio(), 5, trade->GetProviderId());
  parent->DoPositionOpend(&position);  // the child's position: only the child's callback
  EXPECT_EQ(Take(), V{"c:opened"});
  CPortfolioPosition orphan(child->GetPortfolio(), 6, trade->GetProviderId());
  // Without a portfolio there is no strategy to which the position can be traced, and this case
  // raises an assert instead of being dropped quietly.
  orphan.m_pPortfolio = nullptr;
  parent->DoPositionOpend(&orphan);
  EXPECT_TRUE(asserts.saw("false"));

  // Through the message manager's row: 55 reaches the strategy of the order
  // (a session's direct child is found by its id).
  order.m_nProviderId = trade->GetProviderId();
  // Here the child is found directly, so the parent's callback does not run, unlike the direct
  // DoNewOrder call above, which logged both.
  fw_->m_pMsgManager->DispatchAndRelease(NewPointerMsg(mtNewOrder, &order));
  EXPECT_EQ(Take(), V{"c:new:" + cid});
  fw_->m_pStrategySessionManager->StopStragegy(session_.get());
}

TEST_F(StrategyBaseTest, ParametersAndPrintLine) {
  Rec* s = NewRec("s");
  int a = 1, b = 2;
  // A parameter without a name is ignored, so the count stays at 0.
  s->AddParameter("", 1, &a, "none");
  EXPECT_EQ(s->GetParameterCount(), 0u);
  s->AddParameter("n", 1, &a, "first");
  // The same name replaces the entry as a whole: the type goes from 1 to 2, the value pointer from
  // a to b, and the description changes too, while the count stays at 1. Only the pointer is
  // stored, so the variable has to live as long as the parameter is read.
  s->AddParameter("n", 2, &b, "second");
  ASSERT_EQ(s->GetParameterCount(), 1u);
  CStrategyParameterInfo* p = s->GetParameter("n");
  EXPECT_EQ(p->m_nType, 2);
  EXPECT_EQ(p->m_pValue, &b);
  EXPECT_EQ(p->m_strDescription, "second");
  s->DoParamChange(p);  // no gate on the run state
  EXPECT_EQ(Take(), V{"s:param:n"});
  // Emptied first, so that the wait below cannot be satisfied by an entry written earlier.
  journal_.Clear();
  // The percent signs show that the text is not used as a format string: "%s" has no argument here
  // and must arrive unchanged.
  s->PrintLine("100% done %s");
  ASSERT_TRUE(journal_.WaitForType(90));
  EXPECT_EQ(journal_.Get().back().text, "100% done %s");
}

}  // namespace
