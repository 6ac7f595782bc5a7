// zelv-sanitize: asan
// Spread strategies: one instance per spread named after the parent and the
// spread, holding the leg instruments with a position each; leg events routed
// to the leg callbacks (a fill without its trade raises no callback); legs by
// number; init then start once; spreads that cannot be served leave no
// instance allocated.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "LegsTestSupport.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/SpreadStrategy.h"
#include "PlotworkTestSupport.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CLeg;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CTrade;
using V = std::vector<std::string>;

int g_live = 0;  // instances alive

// Parent and instances are the same class and write to one log, each line as "<name>:<event>", so
// one Take() shows both the order of the calls and who received them. Only objects constructed
// with instance = true move g_live; the parents the tests create leave it alone.
class Arb : public CSpreadInstrumentStrategyImpl {
 public:
  Arb(CStrategySession* s, std::string name, legs_test::Log& log, bool instance = false)
      : CSpreadInstrumentStrategyImpl(s, std::move(name)), m_log(log), m_bInstance(instance) {
    if (instance) ++g_live;
  }
  // m_bInstance keeps its constructor value, so each counted construction is matched by exactly
  // one decrement.
  ~Arb() override {
    if (m_bInstance) --g_live;
  }
  // The name comes ready-made from the caller. The tests do not delete the result: a bound
  // instance goes with its parent.
  CSpreadInstrumentStrategy* CreateInstance(CStrategySession* s, std::string name) override {
    if (m_bNullInstance) return nullptr;
    return new Arb(s, std::move(name), m_log, true);
  }
  void Note(const std::string& what) { m_log.Add(GetName() + ":" + what); }
  // Writes the leg's own number, not its place in a list: rb1701 is the second leg of spread_, so
  // its tick becomes "tick:2".
  void NoteLeg(const char* what, CLeg* leg) { Note(std::string(what) + ":" + std::to_string(leg->m_nLegId.load())); }
  void OnStrategyInit() override { Note("init"); }
  void OnStrategyStart() override { Note("start"); }
  void OnLegMarketData(CLeg* leg, Zelv::Dealcore::CDepthMarketData*) override { NoteLeg("tick", leg); }
  // A call without its trade gets a text of its own, which no expected log contains, so such a
  // call fails the comparison instead of passing as a fill.
  void OnLegAllTraded(CLeg* leg, CTrade* t) override { NoteLeg(t != nullptr ? "alltraded" : "alltraded-null", leg); }
  void OnLegPartTraded(CLeg* leg, CTrade* t) override { NoteLeg(t != nullptr ? "parttraded" : "parttraded-null", leg); }
  void OnLegCanceled(CLeg* leg, COrder*) override { NoteLeg("canceled", leg); }
  // Only the replacing order is tested for null; the replaced one is ignored.
  void OnLegNewReplaceOrder(CLeg* leg, COrder*, COrder* r) override {
    NoteLeg(r != nullptr ? "newreplace" : "newreplace-null", leg);
  }
  void OnLegReplaceOrderCanceled(CLeg* leg, COrder*) override { NoteLeg("replacecanceled", leg); }
  void OnLegReplaceSendNewOrder(CLeg* leg, COrder*) override { NoteLeg("replacesend", leg); }
  void OnLegOrderError(CLeg* leg, COrder*) override { NoteLeg("error", leg); }
  void OnLegOrderFailed(CLeg* leg, COrder*) override { NoteLeg("failed", leg); }
  // Filling leg 1 alone must not get here: the report test expects "alltraded:1" and nothing after
  // it.
  void OnAllLegTraded() override { Note("allleg"); }

  // Held by reference and handed on to each created instance, so the log must outlive them all.
  legs_test::Log& m_log;
  bool m_bInstance;
  // Has to be set on a parent before its StrategyInit, which is where instances are requested.
  bool m_bNullInstance = false;
};

class SpreadStrategyTest : public legs_test::LegsFixture<Arb> {
 protected:
  SpreadStrategyTest() : LegsFixture(g_live) {}
  // The base goes first because the instruments and the spread need its framework and session. The
  // legs sit on different accounts, a_ on the first and b_ on the second, so that a mixed-up
  // provider shows. parent_ gets no spread here; each test decides whether it arrives before the
  // start or while running.
  void SetUp() override {
    LegsFixture::SetUp();
    a_ = NewInstrument("rb1610", TradeId(0));
    b_ = NewInstrument("rb1701", TradeId(1));
    spread_ = NewSpread("rb1610-rb1701", {a_, b_});
    parent_ = std::make_unique<Arb>(session_.get(), "Arb", log_);
    session_->SetStrategy(parent_.get());
  }
  // Weights 1, -1, ...; the first leg is the main leg. Held by the
  // instrument manager.
  CSpreadInstrument* NewSpread(const std::string& symbol, std::vector<CInstrument*> legs) {
    auto* spread = new CSpreadInstrument(fw_.get(), symbol);
    double weight = 1;
    for (CInstrument* leg : legs) {
      // For {a_, b_} this passes (a_, 1, true, '0') and then (b_, -1, false, '1').
      EXPECT_TRUE(spread->AddLeg(leg, weight, weight > 0, weight > 0 ? '0' : '1'));
      weight = -weight;
    }
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(spread));
    return spread;
  }
  // Null unless there is exactly one child, so the callers' null check also covers the count. The
  // cast relies on the children here being Arb, whether created by CreateInstance or passed to
  // AddInstance.
  Arb* OnlyChild() {
    auto children = parent_->GetChildren();
    return children.size() == 1 ? static_cast<Arb*>(children[0]) : nullptr;
  }
  // The provider is the first account even for b_, which trades on the second; the leg expected by
  // the tests follows from the instrument id, and the instance from the strategy id.
  COrder OrderOf(CStrategyBase* s, CInstrument* inst) {
    COrder order;
    order.m_nProviderId = TradeId(0);
    order.m_nStrategyID = s->GetStrategyId();
    order.m_InstrumentId = inst->m_nID;
    return order;
  }

  CInstrument* a_ = nullptr;
  CInstrument* b_ = nullptr;
  CSpreadInstrument* spread_ = nullptr;
};

TEST_F(SpreadStrategyTest, OneInstancePerSpreadHoldingItsLegs) {
  wincompat::AssertRecorder asserts;
  parent_->AddInstrument(spread_);
  Manager().StartStrategy(session_.get());
  Arb* child = OnlyChild();
  ASSERT_NE(child, nullptr);
  // Parent name, then the spread's symbol in brackets: "Arb" and "rb1610-rb1701".
  EXPECT_EQ(child->GetName(), "Arb(rb1610-rb1701)");
  EXPECT_EQ(child->m_pSpreadInstrument, spread_);
  // The parent only distributes; the spread is bound to the instance alone.
  EXPECT_EQ(parent_->m_pSpreadInstrument, nullptr);
  // The vectors compare in order, so the legs must be held in the order of AddLeg, and the
  // spread's own id must not be among them.
  EXPECT_EQ(child->GetStrategyInstrument()->m_vecInstrumentId, (std::vector<int>{a_->m_nID, b_->m_nID}));
  for (CInstrument* leg : {a_, b_}) {
    EXPECT_NE(child->GetPortfolio()->GetPosition(leg->m_nID), nullptr);
    EXPECT_EQ(parent_->GetInstrumentStrategies(leg->m_nID), std::vector<CStrategyBase*>{child});
  }
  // Each leg's provider is the one of its instrument's account.
  auto trades = parent_->GetLegTradeProviders();
  ASSERT_EQ(trades.size(), 2u);
  // The keys are leg numbers and start at 1, so trades[1] belongs to rb1610 and trades[2] to
  // rb1701. The cast brings both sides to the strategy base, where the same object compares equal.
  EXPECT_EQ(dynamic_cast<CStrategyBase*>(trades[1]), trades_[0].get());
  EXPECT_EQ(dynamic_cast<CStrategyBase*>(trades[2]), trades_[1].get());
  EXPECT_EQ(parent_->GetLegMarketDataProviders().size(), 2u);
  // The parent's start comes before that of its instance, and the parent logs no init of its own.
  EXPECT_EQ(log_.Take(), (V{"Arb(rb1610-rb1701):init", "Arb:start", "Arb(rb1610-rb1701):start"}));
  EXPECT_EQ(asserts.count(), 0u);
}

// Ticks, order events and reports of the legs reach the leg callbacks with
// the matching leg; an instrument held by the instance that is no leg, and
// a report that is no fill, raise nothing.
TEST_F(SpreadStrategyTest, LegEventsReachTheLegCallbacks) {
  parent_->AddInstrument(spread_);
  Manager().StartStrategy(session_.get());
  parent_->m_bEnabled = false;
  Arb* child = OnlyChild();
  ASSERT_NE(child, nullptr);
  CInstrument* c = NewInstrument("cu1612", TradeId(0));
  // The instance now holds c without c being a leg, so events for c can be routed to it but find
  // no leg to report.
  ASSERT_TRUE(child->AddInstrument(c));
  log_.Take();
  const std::string n = child->GetName() + ":";
  // b_ is sent before a_ to show that the number comes from the leg and not from the order of
  // arrival; c is sent last and must add no line.
  for (CInstrument* inst : {b_, a_, c}) {
    auto tick = plotwork_test::TickRecord(inst->m_nID, 9, 0, 1);
    Manager().OnMarketData(&tick);
  }
  EXPECT_EQ(log_.Take(), (V{n + "tick:2", n + "tick:1"}));

  // Each row raises its event on the parent, which has to find the instance by strategy id before
  // the instance can find the leg by instrument id.
  const struct {
    const char* name;
    std::function<void(COrder*)> raise;
  } rows[] = {
      {"canceled", [&](COrder* o) { parent_->DoOrderCanceled(o); }},
      {"failed", [&](COrder* o) { parent_->DoOrderFailed(o); }},
      {"error", [&](COrder* o) { parent_->DoOrderError(o); }},
      {"replacecanceled", [&](COrder* o) { parent_->DoReplaceOrderCanceled(o); }},
      {"replacesend", [&](COrder* o) { parent_->DoReplaceSendNewOrder(o); }},
      {"newreplace",
       [&](COrder* o) {
         Zelv::Dealcore::CReplaceOrder replace;
         // Both halves carry the same strategy and instrument ids, so the expected leg is 2
         // whichever half the routing reads.
         replace.m_oldOrder = *o;
         replace.m_newOrder = *o;
         parent_->DoNewReplaceOrder(&replace);
       }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    COrder onB = OrderOf(child, b_), onC = OrderOf(child, c);
    row.raise(&onB);
    // Raised before the log is taken, so the single expected line also proves that the order for c
    // stayed silent.
    row.raise(&onC);
    EXPECT_EQ(log_.Take(), V{n + row.name + ":2"});
  }

  // A fill needs both a fill type and a trade. Without the trade it ends in an assertion and no
  // callback; a canceled report raises neither, since cancellation reaches the leg through
  // DoOrderCanceled above.
  const struct {
    int type;
    bool withTrade;
    const char* seen;  // null: nothing
    bool asserted;
  } reports[] = {{Zelv::Dealcore::ertAllTraded, true, "alltraded:1", false},
                 {Zelv::Dealcore::ertPartTraded, true, "parttraded:1", false},
                 {Zelv::Dealcore::ertPartTraded, false, nullptr, true},
                 {Zelv::Dealcore::ertAllTraded, false, nullptr, true},
                 {Zelv::Dealcore::ertCanceled, false, nullptr, false}};
  for (auto& row : reports) {
    SCOPED_TRACE(row.type);
    // One recorder per row, so an assertion raised by one row cannot satisfy the check of the
    // next.
    wincompat::AssertRecorder asserts;
    CExecutionReport report(row.type);
    COrder order = OrderOf(child, a_);
    report.SetOrder(order);
    if (row.withTrade) {
      CTrade trade;
      report.SetTrade(trade);
    }
    parent_->DoExecutionReport(&report);
    EXPECT_EQ(log_.Take(), row.seen != nullptr ? V{n + row.seen} : V{});
    EXPECT_EQ(asserts.saw("pReport->m_pTrade"), row.asserted);
  }
}

TEST_F(SpreadStrategyTest, LegsByNumberNotByPosition) {
  Arb instance(session_.get(), "i", log_);
  EXPECT_EQ(instance.GetMainLeg(), nullptr);
  EXPECT_EQ(instance.GetLegByIndex(1), nullptr);
  // Bound by hand, without a parent or StrategyInit; the leg lookups need nothing but this pointer
  // and answer null while it is null.
  instance.m_pSpreadInstrument = spread_;
  ASSERT_NE(instance.GetMainLeg(), nullptr);
  EXPECT_EQ(instance.GetMainLeg()->m_nInstrumentId, a_->m_nID);
  EXPECT_EQ(instance.GetLeg(b_->m_nID)->m_nLegId.load(), 2);
  EXPECT_EQ(instance.GetLeg(12345), nullptr);
  // Removing a leg does not renumber the rest: b_ stays number 2, number 1 finds nothing, and b_
  // is not promoted to main leg.
  ASSERT_TRUE(spread_->RemoveLeg(1));
  EXPECT_EQ(instance.GetLegByIndex(1), nullptr);
  ASSERT_NE(instance.GetLegByIndex(2), nullptr);
  EXPECT_EQ(instance.GetLegByIndex(2)->m_nInstrumentId, b_->m_nID);  // now first in the list
  EXPECT_EQ(instance.GetMainLeg(), nullptr);
}

// An instance added while the parent runs: init then start once, and the
// legs' ticks at once.
TEST_F(SpreadStrategyTest, AddInstanceWhileRunningStartsOnce) {
  // The parent starts with no spread and so with no children; everything logged later comes from
  // AddInstance.
  Manager().StartStrategy(session_.get());
  parent_->m_bEnabled = false;
  log_.Take();
  auto* late = new Arb(session_.get(), "late", log_, true);
  EXPECT_TRUE(parent_->AddInstance(late, spread_));
  EXPECT_EQ(log_.Take(), (V{"late:init", "late:start"}));
  EXPECT_TRUE(late->IsRunning());
  auto tick = plotwork_test::TickRecord(b_->m_nID, 9, 0, 1);
  Manager().OnMarketData(&tick);
  EXPECT_EQ(log_.Take(), V{"late:tick:2"});
}

// What cannot be served: an id that is no spread, a null instance, a leg
// without provider (the instance is made; the leg gets no provider entry and
// no position), a null spread (the instance is freed).
TEST_F(SpreadStrategyTest, FailuresLeaveNothingAllocated) {
  {
    wincompat::AssertRecorder asserts;
    parent_->AddInstrument(a_);  // a plain instrument
    parent_->StrategyInit();
    EXPECT_TRUE(asserts.saw("false"));
    EXPECT_TRUE(parent_->GetChildren().empty());
  }
  {
    wincompat::AssertRecorder asserts;
    // A fresh parent, since parent_ has already had its StrategyInit and still names a_.
    Arb parent(session_.get(), "n", log_);
    parent.m_bNullInstance = true;
    parent.AddInstrument(spread_);
    parent.StrategyInit();
    EXPECT_TRUE(asserts.saw("pSpreadInstrumentStrategy != NULL"));
    EXPECT_TRUE(parent.GetChildren().empty());
  }
  {
    wincompat::AssertRecorder asserts;
    CStrategySession bare(fw_.get());  // no default account
    bare.AddMarketDataProvider(&md_, false);
    // With -1 the instrument names no account, and the bare session has no default to fall back
    // on, so leg 2 ends up without a provider. a_ is still served through its own account.
    CInstrument* orphan = NewInstrument("ni1701", -1);
    CSpreadInstrument* spread = NewSpread("rb1610-ni1701", {a_, orphan});
    // Declared after bare and therefore destroyed before it, while the session it was built with
    // still exists.
    Arb parent(&bare, "o", log_);
    parent.AddInstrument(spread);
    parent.StrategyInit();
    EXPECT_TRUE(asserts.saw("false"));
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    CStrategyBase* child = parent.GetChildren()[0];
    EXPECT_EQ(child->GetStrategyInstrument()->m_vecInstrumentId, (std::vector<int>{a_->m_nID, orphan->m_nID}));
    EXPECT_EQ(parent.GetLegTradeProviders().count(2), 0u);
    EXPECT_EQ(child->GetPortfolio()->GetPosition(orphan->m_nID), nullptr);
    EXPECT_NE(child->GetPortfolio()->GetPosition(a_->m_nID), nullptr);
  }
  // The orphan case did create an instance, so zero here shows that it was freed when its parent
  // left the block.
  EXPECT_EQ(g_live, 0);
  wincompat::AssertRecorder asserts;
  // AddInstance takes ownership even when it refuses: the instance is already gone on return, and
  // the caller must not delete it.
  EXPECT_FALSE(parent_->AddInstance(new Arb(session_.get(), "x", log_, true), nullptr));
  EXPECT_EQ(g_live, 0);
  log_.Take();
}

}  // namespace
