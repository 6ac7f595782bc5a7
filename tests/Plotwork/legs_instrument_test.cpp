// zelv-sanitize: asan
// Instrument strategies: one bound instance per instrument of the parent,
// events routed to the instance of their instrument, OnStrategyInit then
// OnStrategyStart once whether the instance is made before the parent runs
// or while it runs, the position sync of a start limited to the own
// instruments, and instances that cannot be bound freed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "LegsTestSupport.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/InstrumentStrategy.h"
#include "PlotworkTestSupport.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::COrder;
using V = std::vector<std::string>;

int g_live = 0;  // instances alive

// Names its instances "<parent name>/<n>"; CreateInstance answers null when
// told to.
class PerInstrument : public CInstrumentStrategy {
 public:
  PerInstrument(CStrategySession* s, std::string name, legs_test::Log& log, bool instance = false)
      : CInstrumentStrategy(s, std::move(name)), m_log(log) {
    if (instance) ++g_live;
    m_bInstance = instance;
  }
  ~PerInstrument() override {
    if (m_bInstance) --g_live;
  }
  CInstrumentStrategy* CreateInstance() override {
    if (m_bNullInstance) return nullptr;
    return new PerInstrument(m_pStrategySession, GetName() + "/" + std::to_string(++m_nMade), m_log, true);
  }
  void Note(const std::string& what) { m_log.Add(GetName() + ":" + what); }
  void OnStrategyInit() override { Note("init"); }
  void OnStrategyStart() override { Note("start"); }
  void OnMarketData(Zelv::Dealcore::CDepthMarketData* t) override {
    Note("tick:" + std::to_string(t->m_nInstrumentID));
  }
  void OnNewOrder(COrder* o) override { Note("new:" + std::to_string(o->m_InstrumentId)); }

  legs_test::Log& m_log;
  bool m_bInstance = false;
  bool m_bNullInstance = false;
  int m_nMade = 0;
};

class InstrumentStrategyTest : public legs_test::LegsFixture<PerInstrument> {
 protected:
  InstrumentStrategyTest() : LegsFixture(g_live) {}
  void SetUp() override {
    LegsFixture::SetUp();
    parent_ = std::make_unique<PerInstrument>(session_.get(), "p", log_);
    session_->SetStrategy(parent_.get());
  }
  PerInstrument* ChildFor(int instrumentId) {
    for (CStrategyBase* c : parent_->GetChildren()) {
      auto* p = static_cast<PerInstrument*>(c);
      if (p->m_pInstrument != nullptr && p->m_pInstrument->m_nID == instrumentId) return p;
    }
    return nullptr;
  }
  std::string Id(CInstrument* i) { return std::to_string(i->m_nID); }
};

// Three instruments, three instances, each bound to one instrument and its
// account; each sees init during the parent's init and start once at the
// parent's start; the parent's own OnStrategyInit is never called.
TEST_F(InstrumentStrategyTest, OneBoundInstancePerInstrumentStartedOnce) {
  wincompat::AssertRecorder asserts;
  CInstrument* a = NewInstrument("rb1610", TradeId(0));
  CInstrument* b = NewInstrument("cu1612", TradeId(1));
  CInstrument* c = NewInstrument("ag1612", -1);  // no account: the parent's rules
  parent_->AddInstrument(std::vector<CInstrument*>{a, b, c});
  Manager().StartStrategy(session_.get());
  ASSERT_TRUE(parent_->IsRunning());
  EXPECT_EQ(log_.Take(), (V{"p/1:init", "p/2:init", "p/3:init", "p:start", "p/1:start", "p/2:start", "p/3:start"}));
  ASSERT_EQ(parent_->GetChildren().size(), 3u);
  const struct {
    CInstrument* instrument;
    CStrategyBase* provider;
  } rows[] = {{a, trades_[0].get()}, {b, trades_[1].get()}, {c, trades_[0].get()}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.instrument->m_strSymbol);
    PerInstrument* child = ChildFor(row.instrument->m_nID);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetStrategyInstrument()->m_vecInstrumentId, std::vector<int>{row.instrument->m_nID});
    EXPECT_TRUE(child->IsRunning());
    EXPECT_EQ(dynamic_cast<CStrategyBase*>(child->GetTradeProvider()), row.provider);
    EXPECT_EQ(child->GetMarketDataProvider(), &md_);
    CPortfolioPosition* position = child->GetPortfolio()->GetPosition(row.instrument->m_nID);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(child->GetPortfolio()->m_pParent, parent_->GetPortfolio());
    EXPECT_EQ(parent_->GetInstrumentStrategies(row.instrument->m_nID), std::vector<CStrategyBase*>{child});
  }
  EXPECT_NE(ChildFor(a->m_nID)->GetPortfolio(), ChildFor(b->m_nID)->GetPortfolio());
  parent_->StrategyInit();  // once only
  EXPECT_TRUE(log_.Take().empty());
  EXPECT_EQ(asserts.count(), 0u);
}

// A tick reaches the instance of its instrument only; an order event for an
// instance's order reaches that instance through the parent.
TEST_F(InstrumentStrategyTest, EventsReachTheInstanceOfTheirInstrument) {
  CInstrument* a = NewInstrument("rb1610", TradeId(0));
  CInstrument* b = NewInstrument("cu1612", TradeId(1));
  parent_->AddInstrument(std::vector<CInstrument*>{a, b});
  Manager().StartStrategy(session_.get());
  parent_->m_bEnabled = false;  // only the instances speak
  log_.Take();
  auto ta = plotwork_test::TickRecord(a->m_nID, 9, 0, 1);
  auto tb = plotwork_test::TickRecord(b->m_nID, 9, 0, 2);
  Manager().OnMarketData(&tb);
  Manager().OnMarketData(&ta);
  EXPECT_EQ(log_.Take(), (V{"p/2:tick:" + Id(b), "p/1:tick:" + Id(a)}));

  COrder order;
  order.m_nProviderId = TradeId(1);
  order.m_nStrategyID = ChildFor(b->m_nID)->GetStrategyId();
  order.m_InstrumentId = b->m_nID;
  parent_->DoNewOrder(&order);
  EXPECT_EQ(log_.Take(), V{"p/2:new:" + Id(b)});
}

// An instance added while the parent runs sees init then start, once, and
// receives its instrument at once; one added before the parent runs sees
// init at once and start at the parent's start.
TEST_F(InstrumentStrategyTest, AddInstanceInitThenStartOnceInBothOrders) {
  CInstrument* a = NewInstrument("rb1610", TradeId(0));
  CInstrument* b = NewInstrument("cu1612", TradeId(1));
  auto* early = new PerInstrument(session_.get(), "early", log_, true);
  EXPECT_TRUE(parent_->AddInstance(early, a));
  EXPECT_EQ(log_.Take(), V{"early:init"});
  EXPECT_EQ(early->GetStatus(), CStrategyBase::rsStopped);
  Manager().StartStrategy(session_.get());
  // The parent's set now names a: its init made an instance for it too.
  EXPECT_EQ(log_.Take(), (V{"p/1:init", "p:start", "early:start", "p/1:start"}));

  parent_->m_bEnabled = false;
  auto* late = new PerInstrument(session_.get(), "late", log_, true);
  EXPECT_TRUE(parent_->AddInstance(late, b));
  EXPECT_EQ(log_.Take(), (V{"late:init", "late:start"}));
  EXPECT_TRUE(late->IsRunning());
  EXPECT_TRUE(parent_->GetStrategyInstrument()->Contains(b->m_nID));
  EXPECT_EQ(dynamic_cast<CStrategyBase*>(late->GetTradeProvider()), trades_[1].get());
  auto tb = plotwork_test::TickRecord(b->m_nID, 9, 0, 1);
  Manager().OnMarketData(&tb);
  EXPECT_EQ(log_.Take(), V{"late:tick:" + Id(b)});
}

// The start's position sync takes only the positions of the instance's own
// instrument and adds no instrument to anyone.
TEST_F(InstrumentStrategyTest, StartSyncsOnlyOwnPositions) {
  CInstrument* a = NewInstrument("rb1610", TradeId(0));
  CInstrument* x = NewInstrument("zn1612", TradeId(0));  // held by the broker, traded by nobody here
  trades_[0]->positions = {legs_test::LongPosition(TradeId(0), a->m_nID, "rb1610", 4),
                           legs_test::LongPosition(TradeId(0), x->m_nID, "zn1612", 9)};
  parent_->AddInstrument(a);
  Manager().StartStrategy(session_.get());
  PerInstrument* child = ChildFor(a->m_nID);
  ASSERT_NE(child, nullptr);
  EXPECT_DOUBLE_EQ(child->GetLongPosition(a->m_nID), 4);
  EXPECT_EQ(child->GetPortfolio()->GetPosition(x->m_nID), nullptr);
  EXPECT_EQ(child->GetStrategyInstrument()->m_vecInstrumentId, std::vector<int>{a->m_nID});
  EXPECT_EQ(parent_->GetStrategyInstrument()->m_vecInstrumentId, std::vector<int>{a->m_nID});
  EXPECT_EQ(parent_->GetPortfolio()->GetPosition(x->m_nID), nullptr);
  EXPECT_EQ(parent_->GetChildren().size(), 1u);
}

// Instances that cannot be made or bound: an assertion, no child, and no
// instance left allocated (the teardown checks the count; ASan the memory).
TEST_F(InstrumentStrategyTest, UnboundInstancesAreFreed) {
  enum Kind { kUnknownId, kNullInstance, kNoProvider };
  const struct {
    Kind kind;
    const char* assertion;
  } rows[] = {{kUnknownId, "false"}, {kNullInstance, "pInstrumentStrategy != NULL"}, {kNoProvider, "false"}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.assertion);
    wincompat::AssertRecorder asserts;
    CStrategySession session(fw_.get());  // no provider at all
    session.AddMarketDataProvider(&md_, false);
    PerInstrument parent(row.kind == kNoProvider ? &session : session_.get(), "q", log_);
    if (row.kind == kUnknownId) parent.GetStrategyInstrument()->Add(987654);
    if (row.kind == kNullInstance) {
      parent.m_bNullInstance = true;
      parent.AddInstrument(NewInstrument("rb1610", TradeId(0)));
    }
    if (row.kind == kNoProvider) parent.AddInstrument(NewInstrument("ni1701", -1));
    parent.StrategyInit();
    EXPECT_TRUE(asserts.saw(row.assertion));
    EXPECT_TRUE(parent.GetChildren().empty());
    EXPECT_EQ(g_live, 0);
  }
  wincompat::AssertRecorder asserts;
  EXPECT_FALSE(parent_->AddInstance(new PerInstrument(session_.get(), "x", log_, true), nullptr));
  EXPECT_EQ(g_live, 0);
  EXPECT_TRUE(parent_->GetChildren().empty());
  EXPECT_TRUE(log_.Take().empty());
}

}  // namespace
