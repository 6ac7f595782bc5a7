// zelv-sanitize: asan
// The parked-order manager: local conditional orders sent once when the
// latest quote meets their condition (by price field, comparison and side),
// orders that wait (condition not met, provider down, no price), deleted
// orders never sent, refused sends, and the selections and deletions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ParkedOrder.h"
#include "OrderTestSupport.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Tickhall/QuoteManager.h"

using namespace order_test;
namespace dc = Zelv::Dealcore;

namespace {

class ParkedOrderTest : public OrderFixture {
 protected:
  void SetUp() override {
    OrderFixture::SetUp();
    rb_ = Instrument(p_, "rb1705", "SHFE", 1);
    ag_ = Instrument(p_, "ag1705", "SHFE", 1);
  }
  Zelv::Plotwork::CParkedOrderManager* Parked() { return fw_->m_pParkedOrderManager; }
  // A local conditional order (type 3) of account `provider` on rb1705.
  bool AddLocal(int side, int field, int compare, double trigger, int provider = -2, int instrument = -1,
                int type = 3) {
    const int inst = instrument < 0 ? rb_ : instrument;
    COrder* o = NewOrder(inst == rb_ ? "rb1705" : "ag1705", "SHFE", side, '0', 1, 2, '2', provider);
    o->m_InstrumentId = inst;
    dc::COrderCondition c;
    c.m_nPriceField = field;
    c.m_nCompare = compare;
    c.m_dTriggerPrice = trigger;
    const bool ok = Parked()->AddNewParkedOrder(o, type, 0, &c);
    delete o;  // the order stays the caller's
    return ok;
  }
  // The latest quote of the instrument, as the tick handler leaves it.
  void Tick(double last, double bid, double ask, int instrument = -1) {
    dc::CDepthMarketData d = plotwork_test::TickRecord(instrument < 0 ? rb_ : instrument, 9, 0, 1, last);
    d.m_strInstrumentID = instrument < 0 || instrument == rb_ ? "rb1705" : "ag1705";
    d.m_dBidPrice1 = bid;
    d.m_dAskPrice1 = ask;
    fw_->m_pQuoteManager->OnMarketData(&d);
  }
  std::vector<dc::CParkedOrder> Select(int selection, int provider = -1, int instrument = -1) {
    std::vector<dc::CParkedOrder> v;
    Parked()->GetParkedOrderByType(selection, v, provider, instrument);
    return v;
  }
  int rb_ = -1, ag_ = -1;
};

// Each row: one waiting order, one quote, one refresh. A met condition sends
// the order with the trigger price and its side and marks it sent; an unmet
// one leaves it waiting.
TEST_F(ParkedOrderTest, ConditionsByPriceFieldComparisonAndSide) {
  const struct {
    const char* name;
    int side, field, compare;
    double trigger, last, bid, ask;
    bool sent;
  } rows[] = {
      {"buy last >= at trigger", dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100, 100, 99, 101, true},
      {"buy last >= below", dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100, 99.5, 99, 101, false},
      {"buy last > at trigger", dc::sideBuy, dc::cpfLastPrice, dc::ccGreater, 100, 100, 99, 101, false},
      {"buy last > above", dc::sideBuy, dc::cpfLastPrice, dc::ccGreater, 100, 100.5, 99, 101, true},
      {"sell bid <= at trigger", dc::sideSell, dc::cpfBidPrice1, dc::ccLessEqual, 99, 200, 99, 101, true},
      {"sell bid <= above", dc::sideSell, dc::cpfBidPrice1, dc::ccLessEqual, 99, 50, 99.5, 101, false},
      {"sell bid < at trigger", dc::sideSell, dc::cpfBidPrice1, dc::ccLess, 99, 50, 99, 101, false},
      {"sell bid < below", dc::sideSell, dc::cpfBidPrice1, dc::ccLess, 99, 200, 98, 101, true},
      {"buy ask >= watches the ask only", dc::sideBuy, dc::cpfAskPrice1, dc::ccGreaterEqual, 101, 500, 500, 100,
       false},
      {"buy ask >= met", dc::sideBuy, dc::cpfAskPrice1, dc::ccGreaterEqual, 101, 0, 0, 101, true},
      {"sell last <= with no last price", dc::sideSell, dc::cpfLastPrice, dc::ccLessEqual, 100, 0, 99, 101, false},
      {"sell ask < with no ask", dc::sideSell, dc::cpfAskPrice1, dc::ccLess, 100, 90, 90, 0, false},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    Parked()->DeleteAllOrder();
    const std::size_t before = broker_->Sent().size();
    ASSERT_TRUE(AddLocal(row.side, row.field, row.compare, row.trigger));
    Tick(row.last, row.bid, row.ask);
    Parked()->RefreshLocal();
    const auto sent = broker_->Sent();
    ASSERT_EQ(sent.size(), before + (row.sent ? 1 : 0));
    EXPECT_EQ(Parked()->GetLocalOrderCount(), row.sent ? 0 : 1);
    const auto all = Select(0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].m_nStatus, row.sent ? dc::posSent : dc::posNotSent);
    if (row.sent) {
      EXPECT_EQ(sent.back().m_order.m_nSide, row.side);
      EXPECT_DOUBLE_EQ(sent.back().m_order.m_dPrice, row.trigger);
      EXPECT_EQ(sent.back().m_order.m_InstrumentId, rb_);
    }
  }
}

// A waiting order is sent once: later refreshes with the condition still met
// send nothing more, and the quote slot follows the quote manager's updates.
TEST_F(ParkedOrderTest, SentOnceWhenTheQuoteMovesIntoTheCondition) {
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100));
  Tick(99, 98, 100);
  Parked()->RefreshLocal();
  EXPECT_TRUE(broker_->Sent().empty());
  Tick(101, 100, 102);  // the same cached quote, updated in place
  Parked()->RefreshLocal();
  Parked()->RefreshLocal();
  Tick(105, 104, 106);
  Parked()->RefreshLocal();
  EXPECT_EQ(broker_->Sent().size(), 1u);
  EXPECT_EQ(log_.Count(53), 1);
  EXPECT_EQ(Select(3).size(), 1u);
  EXPECT_TRUE(Parked()->DeleteAllSendedParkedOrder());
  EXPECT_FALSE(Parked()->DeleteAllSendedParkedOrder());
  EXPECT_EQ(Parked()->GetParkedOrderCount(), 0);
}

// Orders that wait whatever the quote: provider not connected, unknown
// provider; deleted orders are never sent; parked orders of other types are
// never sent by the manager.
TEST_F(ParkedOrderTest, WaitingDeletedAndOtherTypes) {
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100, offline_));
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100, 999));
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100));   // deleted by id below
  ASSERT_TRUE(AddLocal(dc::sideSell, dc::cpfLastPrice, dc::ccGreaterEqual, 100));  // deleted by side below
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100, -2, -1, 1));  // type 1
  std::vector<dc::CParkedOrder> local;
  Parked()->GetLocalConditionOrder(rb_, local);
  ASSERT_EQ(local.size(), 4u);
  EXPECT_TRUE(Parked()->DeleteOrder(&local[2]));
  EXPECT_FALSE(Parked()->DeleteOrder(&local[2]));
  EXPECT_TRUE(Parked()->DeleteOrder(rb_, false));
  EXPECT_FALSE(Parked()->DeleteOrder(-1, false));
  Tick(120, 119, 121);
  for (int i = 0; i < 3; ++i) Parked()->RefreshLocal();
  EXPECT_TRUE(broker_->Sent().empty());
  EXPECT_EQ(Parked()->GetLocalOrderCount(), 2);  // the two without a ready provider
  EXPECT_EQ(Parked()->GetParkedOrderCount(), 3);
  EXPECT_EQ(Select(1).size(), 1u);  // the type-1 order has no condition
  EXPECT_EQ(Select(2).size(), 2u);
  EXPECT_EQ(Select(2, offline_).size(), 1u);
  EXPECT_TRUE(Select(9).empty());
}

// DeleteOrder (instrument, buy) takes only the waiting buys of that
// instrument; the selection of sent orders filters by instrument.
TEST_F(ParkedOrderTest, DeleteBySideAndSelectSentByInstrument) {
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100));
  ASSERT_TRUE(AddLocal(dc::sideSell, dc::cpfLastPrice, dc::ccGreaterEqual, 100));
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100, -2, ag_));
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 50, -2, ag_));
  EXPECT_TRUE(Parked()->DeleteOrder(rb_, true));
  std::vector<dc::CParkedOrder> local;
  Parked()->GetLocalConditionOrder(rb_, local);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].m_nSide, dc::sideSell);
  Tick(60, 59, 61, ag_);
  Parked()->RefreshLocal();
  EXPECT_EQ(broker_->Sent().size(), 1u);
  EXPECT_EQ(Select(3, -1, ag_).size(), 1u);
  EXPECT_TRUE(Select(3, -1, rb_).empty());
  EXPECT_EQ(Select(3, p_, -1).size(), 1u);
  EXPECT_TRUE(Select(3, p2_, -1).empty());
}

// Bad input is refused and leaves nothing behind.
TEST_F(ParkedOrderTest, RefusedAdds) {
  EXPECT_FALSE(Parked()->AddNewParkedOrder(nullptr, 3, 0, nullptr));
  COrder* o = NewOrder("rb1705", "SHFE", '0', '0', 1, 1);
  o->m_InstrumentId = rb_;
  EXPECT_FALSE(Parked()->AddNewParkedOrder(o, 3, 0, nullptr));
  o->m_nProviderId = -1;
  dc::COrderCondition c;
  EXPECT_FALSE(Parked()->AddNewParkedOrder(o, 3, 0, &c));
  delete o;
  auto* numbered = new dc::CParkedOrder;
  numbered->m_nID = 4;
  EXPECT_FALSE(Parked()->AddParkedOrder(numbered));
  delete numbered;  // stays the caller's
  EXPECT_EQ(Parked()->GetParkedOrderCount(), 0);
  EXPECT_EQ(Parked()->GetString(nullptr), "");
}

// A send the broker refuses: the order leaves the waiting list unsent, the
// strategy side hears order-failed once, and nothing is leaked or sent again.
TEST_F(ParkedOrderTest, RefusedSendLeavesTheWaitingList) {
  broker_->answer = [](int, const CExecutionCommond&) { return false; };
  ASSERT_TRUE(AddLocal(dc::sideBuy, dc::cpfLastPrice, dc::ccGreaterEqual, 100));
  Tick(100, 99, 101);
  Parked()->RefreshLocal();
  Parked()->RefreshLocal();
  EXPECT_EQ(broker_->Sent().size(), 1u);
  EXPECT_EQ(log_.Count(62), 1);
  EXPECT_EQ(Parked()->GetLocalOrderCount(), 0);
  const auto all = Select(0);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].m_nStatus, dc::posNotSent);
  // Sending it by hand goes through the order manager again.
  dc::CParkedOrder copy = all[0];
  broker_->answer = nullptr;
  EXPECT_TRUE(Parked()->SendOrder(&copy, nullptr));
  EXPECT_EQ(Select(3).size(), 1u);
  EXPECT_FALSE(Parked()->SendOrder(&copy, nullptr));  // sent: GetOrder refuses it now
}

}  // namespace
