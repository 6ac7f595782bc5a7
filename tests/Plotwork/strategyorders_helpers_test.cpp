// zelv-sanitize: asan
// The strategy's order functions against the real order manager: what each
// helper makes of side, offset, price kind and quantity at the trade
// provider; what a split order answers; and the order in which a strategy
// sees the events of one execution report.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "OrderTestSupport.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/Strategy.h"

namespace {

using namespace Zelv::Plotwork;
namespace dc = Zelv::Dealcore;
using dc::CExecutionCommond;
using dc::CExecutionReport;
using dc::COrder;
using V = std::vector<std::string>;

// Records, in one shared list, every event of the report road it sees.
class Rec : public CStrategy {
 public:
  Rec(CStrategySession* s, std::string name, V& seen) : CStrategy(s, std::move(name)), seen_(seen) {}
  void Note(const std::string& what) { seen_.push_back(GetName() + ":" + what); }
  void OnTrade(COrder*, dc::CTrade*) override { Note("trade"); }
  void OnPositionChanged(CPortfolioPosition*) override { Note("position changed"); }
  void OnPositionOpend(CPortfolioPosition*) override { Note("position opened"); }
  void OnPositionClosed(CPortfolioPosition*) override { Note("position closed"); }
  void OnExecutionReport(CExecutionReport*) override { Note("report"); }
  void OnNewOrder(COrder*) override { Note("new"); }
  void OnOrderPartTraded(COrder*) override { Note("part traded"); }
  void OnOrderTraded(COrder*) override { Note("traded"); }
  void OnOrderDone(COrder*) override { Note("done"); }
  void OnOrderCanceled(COrder*) override { Note("canceled"); }
  void OnOrderFailed(COrder*) override { Note("failed"); }
  V& seen_;
};

class StrategyOrdersTest : public order_test::OrderFixture {
 protected:
  void SetUp() override {
    OrderFixture::SetUp();
    rb_ = Instrument(p_, "rb1705", "SHFE", 1);
    m_ = Instrument(p_, "m1709", "DCE", 1);
    session_ = std::make_unique<CStrategySession>(fw_.get());
    session_->AddTradeProvider(fw_->m_pTradeProviderManager->GetProviderByID(p_), true, false);
    s_ = std::make_unique<Rec>(session_.get(), "s", seen_);
    session_->SetStrategy(s_.get());
    fw_->m_pStrategySessionManager->StartStrategy(session_.get());
    ASSERT_TRUE(s_->IsRunning());
  }
  void TearDown() override {
    fw_->m_pStrategySessionManager->StopStragegy(session_.get());
    child_ = nullptr;
    s_.reset();
    session_.reset();
    OrderFixture::TearDown();
  }
  // A report of the kept order as the broker sends it, with its fill.
  void Report(COrder* order, int type, int status, int cumQty, int fillQty) {
    Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<CExecutionReport>(mtExecutionReport, 0, type);
    CExecutionReport* r = RecordOf<CExecutionReport>(msg);
    COrder o(*order);
    o.m_nStatus = status;
    o.m_CumQty = cumQty;
    o.m_LeavesQty = o.m_nQty - cumQty;
    r->SetOrder(o);
    if (fillQty > 0) {
      dc::CTrade t;
      t.m_nProviderId = o.m_nProviderId;
      t.m_nInstrumentID = o.m_InstrumentId;
      t.m_strInstrumentID = o.m_strInstrumentID;
      t.m_nOrderId = o.m_nID;
      t.m_nSide = o.m_nSide;
      t.m_nOpenClose = o.m_nOpenClose;
      t.m_nHedgeFlag = o.m_nHedgeFlag;
      t.m_nVolume = fillQty;
      t.m_dPrice = o.m_dPrice;
      r->SetTrade(t);
    }
    fw_->m_pMsgManager->DispatchAndRelease(msg);
  }
  V Take() {
    V out;
    out.swap(seen_);
    return out;
  }

  int rb_ = -1, m_ = -1;
  V seen_;
  std::unique_ptr<CStrategySession> session_;
  std::unique_ptr<Rec> s_;
  Rec* child_ = nullptr;  // owned by s_
};

// Every helper, as one table: what reaches the trade provider.
TEST_F(StrategyOrdersTest, HelpersBuildTheOrderAtTheProvider) {
  Position(p_, m_, "m1709", dc::posLong, 5, 0);
  using Call = std::function<COrder*(Rec&)>;
  const struct Row {
    const char* what;
    Call call;
    int side, offset, priceType;
    double price;
    int qty;
  } rows[] = {
      {"BuyLimit by code", [](Rec& s) { return s.BuyLimit("SHFE", "rb1705", 2, 3500, dc::ocOpen); }, '0', '0', '2',
       3500, 2},
      {"SellLimit by id", [&](Rec& s) { return s.SellLimit(rb_, 1, 3501, dc::ocOpen); }, '1', '0', '2', 3501, 1},
      {"close today at SHFE stays",
       [&](Rec& s) { return s.SellLimit(rb_, 1, 3502, dc::ocCloseToday); }, '1', '3', '2', 3502, 1},
      {"close today elsewhere is a close",
       [&](Rec& s) { return s.SellLimit(m_, 1, 2900, dc::ocCloseToday); }, '1', '1', '2', 2900, 1},
      {"BuyLimit close", [&](Rec& s) { return s.BuyLimit(rb_, 3, 3400, dc::ocClose); }, '0', '1', '2', 3400, 3},
      {"quantity truncated", [&](Rec& s) { return s.BuyLimit(rb_, 2.9, 3400, dc::ocOpen); }, '0', '0', '2', 3400, 2},
      {"Buy at DCE is a market order", [&](Rec& s) { return s.Buy(m_, 4, dc::ocOpen); }, '0', '0', '1', 0, 4},
      {"Sell close at DCE by code", [](Rec& s) { return s.Sell("DCE", "m1709", 2, dc::ocClose); }, '1', '1', '1', 0,
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t before = broker_->Sent().size();
    COrder* order = row.call(*s_);
    ASSERT_NE(order, nullptr);
    auto sent = broker_->Sent();
    ASSERT_EQ(sent.size(), before + 1);
    const COrder& o = sent.back().m_order;
    EXPECT_EQ(sent.back().m_nCommondType, dc::cmdNew);
    EXPECT_EQ(o.m_nSide, row.side);
    EXPECT_EQ(o.m_nOpenClose, row.offset);
    EXPECT_EQ(o.m_nOrderPriceType, row.priceType);
    EXPECT_DOUBLE_EQ(o.m_dPrice, row.price);
    EXPECT_EQ(o.m_nQty, row.qty);
    EXPECT_EQ(o.m_nProviderId, p_);
    EXPECT_EQ(o.m_nStrategyID, s_->GetStrategyId());
    EXPECT_EQ(o.m_nID, order->m_nID);
  }

  // An unknown instrument id sends nothing.
  const std::size_t before = broker_->Sent().size();
  EXPECT_EQ(s_->BuyLimit(987654, 1, 1, dc::ocOpen), nullptr);
  // The building forms send nothing: the order is the caller's.
  std::unique_ptr<COrder> built(s_->SellLimitOrder(rb_, 2, 3600, dc::ocOpen));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->m_nProviderId, -1);
  EXPECT_EQ(built->m_nSide, '1');
  EXPECT_EQ(built->m_nOrderPriceType, '2');
  EXPECT_GE(built->m_nID, 0);
  EXPECT_EQ(broker_->Sent().size(), before);
}

// An automatic open/close order answers the first part that reached the
// provider (kept by the manager), null when none did.
TEST_F(StrategyOrdersTest, SplitOrderAnswersItsFirstSentPart) {
  Position(p_, rb_, "rb1705", dc::posLong, 2, 3);
  const struct {
    const char* what;
    std::function<bool(int)> accept;  // by part index of this call
    int offset, qty;                  // of the answered part; qty 0: null
  } rows[] = {
      {"all parts sent", [](int) { return true; }, '1', 2},
      {"first part refused", [](int n) { return n != 0; }, '3', 3},
      {"no part sent", [](int) { return false; }, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const int base = static_cast<int>(broker_->Sent().size());
    broker_->answer = [&, base](int n, const CExecutionCommond&) { return row.accept(n - base); };
    COrder* answer = s_->SellLimit(rb_, 7, 3500, -1);
    if (row.qty == 0) {
      EXPECT_EQ(answer, nullptr);
      continue;
    }
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->m_nOpenClose, row.offset);
    EXPECT_EQ(answer->m_nQty, row.qty);  // still alive: the manager keeps it
  }
}

// The stop and stop-limit functions: their price types do not fit a
// broker's price-type field, so the send road refuses them after 53 with
// order-failed; they answer null and nothing reaches the provider.
TEST_F(StrategyOrdersTest, StopFunctionsAnswerNullAndNothingReachesTheProvider) {
  Position(p_, rb_, "rb1705", dc::posLong, 5, 0);
  const struct {
    const char* what;
    std::function<COrder*(Rec&)> call;
  } rows[] = {
      {"BuyStop", [&](Rec& s) { return s.BuyStop(rb_, 1, 3600, dc::ocOpen); }},
      {"SellStop", [&](Rec& s) { return s.SellStop(rb_, 1, 3400, dc::ocClose); }},
      {"BuyStopLimit", [&](Rec& s) { return s.BuyStopLimit(rb_, 1, 3600, 3601, dc::ocOpen); }},
      {"SellStopLimit", [&](Rec& s) { return s.SellStopLimit(rb_, 1, 3400, 3399, dc::ocClose); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t before = broker_->Sent().size();
    Take();
    EXPECT_EQ(row.call(*s_), nullptr);
    EXPECT_EQ(broker_->Sent().size(), before);
    EXPECT_EQ(Take(), (V{"s:failed"}));
  }
}

// For one execution report the strategy sees the trade, then the position
// events (72, then 71 or 73), then OnExecutionReport, then the order events.
// With a parent: the child gets the trade once; the parent's portfolio
// records the fill and raises its own position events; both see the report
// (the parent first); the order events go to the child.
TEST_F(StrategyOrdersTest, EventsOfOneReportInOrder) {
  const struct Row {
    const char* what;
    int type, status, cum, fill;
    V alone, withParent;
  } rows[] = {
      {"part fill opens", dc::ertPartTraded, '1', 1, 1,
       {"s:trade", "s:position changed", "s:position opened", "s:report", "s:part traded"},
       {"c:trade", "c:position changed", "c:position opened", "s:position changed", "s:position opened", "s:report",
        "c:report", "c:part traded"}},
      {"full fill", dc::ertAllTraded, '0', 3, 2, {"s:trade", "s:position changed", "s:report", "s:traded", "s:done"},
       {"c:trade", "c:position changed", "s:position changed", "s:report", "c:report", "c:traded", "c:done"}},
      {"accepted", dc::ertAccepted, '3', 0, 0, {"s:report", "s:new"}, {"s:report", "c:report", "c:new"}},
      {"canceled", dc::ertCanceled, '5', 0, 0, {"s:report", "s:canceled", "s:done"},
       {"s:report", "c:report", "c:canceled", "c:done"}},
      {"rejected", dc::ertRejected, '5', 0, 0, {"s:report", "s:failed"}, {"s:report", "c:report", "c:failed"}},
  };
  for (bool withParent : {false, true}) {
    SCOPED_TRACE(withParent);
    Rec* who = s_.get();
    if (withParent) {
      child_ = new Rec(session_.get(), "c", seen_);
      s_->AddStrategy(child_);
      who = child_;
    }
    const int instrument = withParent ? m_ : rb_;
    COrder* order = nullptr;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // The fills go on one order; the other rows each take a fresh order.
      if (order == nullptr || row.fill == 0) order = who->BuyLimit(instrument, 3, 3500, dc::ocOpen);
      ASSERT_NE(order, nullptr);
      Take();
      Report(order, row.type, row.status, row.cum, row.fill);
      EXPECT_EQ(Take(), withParent ? row.withParent : row.alone);
    }
    EXPECT_DOUBLE_EQ(who->GetLongPosition(instrument), 3);
    if (withParent) {
      EXPECT_DOUBLE_EQ(s_->GetLongPosition(instrument), 3);
    }
  }
}

}  // namespace
