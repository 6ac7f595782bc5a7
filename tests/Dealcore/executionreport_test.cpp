// zelv-sanitize: asan
#include "Dealcore/basedata/ExecutionReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Dealcore/basedata/Trade.h"
#include "Dealcore/util/Msg.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CExecutionCommond;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CTrade;
using Zelv::Util::CMsg;

namespace {

// The quantities agree with each other: m_CumQty 2 and m_LeavesQty 5 add up to m_nQty 7. The ids
// 12, 3, 40 and 8 all differ, so a value copied into the wrong id field shows up.
COrder SevenLots() {
  COrder o;
  o.m_nID = 12;
  o.m_nProviderId = 3;
  o.m_InstrumentId = 40;
  o.m_strInstrumentID = "rb1705";
  o.m_nOpenClose = '0';
  o.m_nSide = '1';
  o.m_nHedgeFlag = '1';
  o.m_nStatus = '1';
  o.m_dPrice = 3512.5;
  o.m_nQty = 7;
  o.m_nTimeInForce = '3';
  o.m_nPortfolioId = 8;
  o.m_strDirection = "spread-leg";
  o.m_CumQty = 2;
  o.m_LeavesQty = 5;
  return o;
}

// The order id is the 12 of SevenLots; a test that changes the id of its order has to change it
// here too.
CTrade Fill(int volume, double price, double commission) {
  CTrade t;
  t.m_nID = 77;
  t.m_strInstrumentID = "rb1705";
  t.m_nOrderId = 12;
  t.m_nVolume = volume;
  t.m_dPrice = price;
  t.m_dCommission = commission;
  return t;
}

TEST(ExecutionReport, SetOrderCopiesTheDigestAndKeepsTypeTimeAndLastStatus) {
  CExecutionReport r(4);
  // Set to something other than the default -1 before the call, so that a SetOrder which reset or
  // overwrote it would be noticed.
  r.m_nLastStatus = '3';
  const auto stamp = r.m_time;
  COrder o = SevenLots();
  r.SetOrder(o);
  EXPECT_EQ(r.m_nType, 4);
  EXPECT_EQ(r.m_time, stamp);
  EXPECT_EQ(r.m_nLastStatus, '3');
  EXPECT_EQ(r.m_nOrderId, 12);
  EXPECT_EQ(r.m_nProviderId, 3);
  EXPECT_EQ(r.m_nInstrumentId, 40);
  EXPECT_EQ(r.m_nOpenClose, '0');
  EXPECT_EQ(r.m_nSide, '1');
  EXPECT_EQ(r.m_nHedgeFlag, '1');
  EXPECT_EQ(r.m_nStatus, '1');
  EXPECT_EQ(r.m_dPrice, 3512.5);
  EXPECT_DOUBLE_EQ(r.m_dQty, 7.0);
  EXPECT_EQ(r.m_nTimeInForce, '3');
  EXPECT_EQ(r.m_nPortfolioId, 8);
  EXPECT_EQ(r.m_strDirection, "spread-leg");
  // The report holds the order twice, as flat fields and as a full copy in m_order. The
  // instrument's text code is read from the copy, while the flat field has the numeric id.
  EXPECT_EQ(r.m_order.m_strInstrumentID, "rb1705");
  EXPECT_EQ(r.m_dCumQty, 2.0);
  EXPECT_EQ(r.m_dLeavesQty, 5.0);
}

// -1 stands for "not set" in the ids and the last status, and cannot be mistaken for a status
// character such as '0'. A report without a trade has a null m_pTrade, which readers must check
// before using it.
TEST(ExecutionReport, DefaultsOfCommandAndReport) {
  CExecutionCommond c(1, 2);
  EXPECT_EQ(c.m_nType, 1);
  EXPECT_EQ(c.m_nCommondType, 2);
  EXPECT_FALSE(c.m_bReplaceExisting);
  EXPECT_EQ(c.m_nProviderId, -1);
  EXPECT_EQ(c.m_nPortfolioId, -1);
  EXPECT_EQ(c.m_nLastStatus, -1);
  EXPECT_EQ(c.ToString(), "");
  CExecutionReport r(2);
  EXPECT_EQ(r.m_pTrade, nullptr);
  EXPECT_EQ(r.m_nTradeId, 0);
  EXPECT_EQ(r.m_dTradeVolume, 0);
}

// Order completion and trade completion are separate answers. Type 5 is traded and trade complete
// but not order complete, while 3, 6 and 8 complete the order without a trade. Code that waits for
// an order to end has to ask both.
TEST(ExecutionReport, TypePredicates) {
  struct Case {
    int type;
    bool canceled, traded, orderComplete, tradeComplete;
  } cases[] = {
      {0, false, false, false, false}, {2, false, false, false, false}, {3, false, false, true, false},
      {4, false, true, false, false},  {5, false, true, false, true},   {6, false, false, true, false},
      {8, true, false, true, false},   {11, false, false, false, false}, {12, false, false, false, false},
  };
  for (const Case& c : cases) {
    CExecutionReport r(c.type);
    EXPECT_EQ(r.IsCanceled(), c.canceled) << c.type;
    EXPECT_EQ(r.IsTraded(), c.traded) << c.type;
    EXPECT_EQ(r.IsOrderComplete(), c.orderComplete) << c.type;
    EXPECT_EQ(r.IsTradeComplete(), c.tradeComplete) << c.type;
  }
}

// The first SetTrade makes the report's own copy, and later calls write into that same object. The
// caller's trade is never held, so it may go out of scope.
TEST(ExecutionReport, SetTradeTwiceKeepsOneTradeWithTheSecondContent) {
  CExecutionReport r(4);
  CTrade first = Fill(2, 3500, 1.5);
  r.SetTrade(first);
  CTrade* kept = r.m_pTrade;
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, &first);
  CTrade second = Fill(3, 3490, 2.25);
  r.SetTrade(second);
  // The address stays the same, so a pointer taken from m_pTrade earlier remains valid and sees
  // the new content.
  EXPECT_EQ(r.m_pTrade, kept);
  EXPECT_EQ(r.m_pTrade->m_nVolume, 3);
  EXPECT_EQ(r.m_dTradeVolume, 3.0);
  EXPECT_EQ(r.m_dTradePrice, 3490);
  EXPECT_EQ(r.m_dCommission, 2.25);
  // Giving the report its own trade back changes nothing.
  r.SetTrade(*r.m_pTrade);
  // The argument was the very object the report holds; freeing it before copying would read
  // released memory.
  EXPECT_EQ(r.m_pTrade->m_dPrice, 3490);
}

// A report frees its trade when destroyed, so two reports must never share one pointer or it would
// be freed twice. Copying and assigning therefore duplicate the trade.
TEST(ExecutionReport, CopiesOwnTheirTrade) {
  CExecutionReport source(5);
  CTrade t = Fill(2, 3500, 1);
  source.SetTrade(t);
  source.m_nTradeId = 77;

  CExecutionReport copy(source);
  ASSERT_NE(copy.m_pTrade, nullptr);
  EXPECT_NE(copy.m_pTrade, source.m_pTrade);
  EXPECT_EQ(copy.m_pTrade->m_dPrice, 3500);
  EXPECT_EQ(copy.m_nTradeId, 77);
  EXPECT_EQ(copy.m_time, source.m_time);

  CExecutionReport assigned(2);
  CTrade other = Fill(9, 1, 0);
  assigned.SetTrade(other);  // replaced (and freed) by the assignment
  assigned = source;
  EXPECT_NE(assigned.m_pTrade, source.m_pTrade);
  EXPECT_EQ(assigned.m_pTrade->m_nVolume, 2);
  EXPECT_EQ(assigned.m_nType, 5);

  // Assigning a report to itself must leave its trade alone; releasing the old trade first would
  // destroy the source of the copy.
  CExecutionReport& self = assigned;
  CTrade* before = assigned.m_pTrade;
  assigned = self;
  EXPECT_EQ(assigned.m_pTrade, before);
  EXPECT_EQ(assigned.m_pTrade->m_nVolume, 2);

  CExecutionReport none(3);
  assigned = none;  // the trade goes with the assignment
  EXPECT_EQ(assigned.m_pTrade, nullptr);
  // Changing the source to 100 afterwards leaves the copy at 2, which shows that the content is
  // separate and not just the pointer.
  source.m_pTrade->m_nVolume = 100;
  EXPECT_EQ(copy.m_pTrade->m_nVolume, 2);
}

// The report lives inside the message's data, so the test must not delete it. Its trade is a
// separate allocation, which is released only if destroying the message runs the report's
// destructor; r is invalid after the reset.
TEST(ExecutionReport, ReportInsideAMessageIsDestroyedWithItsTrade) {
  std::unique_ptr<CMsg> msg(CMsg::Emplace<CExecutionReport>(69, 28, 5));
  auto* r = reinterpret_cast<CExecutionReport*>(msg->GetData());
  CTrade t = Fill(1, 10, 0);
  r->SetTrade(t);
  EXPECT_TRUE(msg->m_bObject);
  msg.reset();  // the leak check of the sanitizer build sees a lost trade
}

TEST(ExecutionReport, Text) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // Set before the report is built, because its time is fixed at construction. The text does not
  // pad with zeros: 9:30:15 on 2017-5-3.
  clock.SetLocal(2017, 5, 3, 9, 30, 15);
  COrder o = SevenLots();
  o.m_nID = 5;
  CExecutionReport r(4);
  r.SetOrder(o);
  EXPECT_EQ(r.ToString(), "回报:类型:报单部分成交,时间:2017-5-3|9:30:15,OrderId:5,报单:" + o.ToString() + "\r\n成交:无");
  CTrade t = Fill(2, 3500.5, 0);
  // The trade prints its own order id, not the report's, so it is set to 5 to match the order
  // above.
  t.m_nOrderId = 5;
  r.SetTrade(t);
  EXPECT_EQ(r.ToString(), "回报:类型:报单部分成交,时间:2017-5-3|9:30:15,OrderId:5,报单:" + o.ToString() +
                              "\r\n成交:成交:rb1705,报单编号:5,价格:3500.5,数量:2");
  // Type names end at 12, so 13 has no text and the number itself is printed. rfind with position
  // 0 tries only the start of the string, which makes this a prefix check.
  CExecutionReport odd(13);
  EXPECT_EQ(odd.ToString().rfind("回报:类型:13,", 0), 0u);
}

TEST(ExecutionReport, GetOrderIsNotForUse) {
  // The recorder has to exist before GetOrder is called, since the call raises an assertion and
  // still returns the address of the report's own order.
  wincompat::AssertRecorder asserts;
  CExecutionReport r(2);
  EXPECT_EQ(r.GetOrder(), &r.m_order);
  EXPECT_TRUE(asserts.saw("false"));
}

}  // namespace
