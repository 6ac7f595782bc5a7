// zelv-sanitize: asan
#include "Dealcore/basedata/ParkedOrder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::COrderCondition;
using Zelv::Dealcore::CParkedOrder;

namespace {

// Checks how a parked order is built from a plain order or from a condition, how that condition is
// matched against a quote, and how the parked order turns back into an order to send. Conditional
// makes a parked order out of a price field, a comparison and a trigger price, and the tests on
// copying, types and matching start from it. Matching and checking run through tables of cases, so
// a failure prints the name of its case.
CParkedOrder Conditional(int field, int compare, double trigger) {
  CParkedOrder p;
  COrderCondition c;
  c.m_nPriceField = field;
  c.m_nCompare = compare;
  c.m_dTriggerPrice = trigger;
  p.SetCondition(&c);
  return p;
}

TEST(ParkedOrder, DefaultsAndFromAnOrder) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // Construction stamps m_nCreateTime from this clock, so the time is set before each order is
  // built and moved on 22 seconds before the second one.
  clock.SetSeconds(1462410178);
  CParkedOrder d;
  EXPECT_EQ(d.m_nID, -1);
  EXPECT_EQ(d.m_nStatus, '1');
  EXPECT_EQ(d.m_nVolumeCondition, 0);
  EXPECT_EQ(d.m_nCompare, -1);
  EXPECT_EQ(d.m_nPriceField, -1);
  EXPECT_EQ(d.m_nParkedOrderType, -1);
  EXPECT_FALSE(d.m_bCondition);
  EXPECT_EQ(d.m_nCreateTime, 1462410178);
  EXPECT_EQ(d.m_pMarketData, nullptr);

  COrder o(3, 8, "rb1705", "SHFE", 4, '1', '0', '1', 3500.5, 2, '2', "text", 3490, 0);
  o.m_nID = 55;
  o.m_nEntrustID = 66;
  o.m_InstrumentId = 77;
  o.m_nVolumeCondition = '3';
  clock.SetSeconds(1462410200);
  CParkedOrder p(&o);
  // The id is not carried over: the source has 55 and the parked order still starts at -1, while
  // the entrust id 66 is taken.
  EXPECT_EQ(p.m_nID, -1);
  EXPECT_EQ(p.m_nEntrustID, 66);
  EXPECT_EQ(p.m_nStrategyID, 8);
  EXPECT_EQ(p.m_nProviderId, 3);
  EXPECT_EQ(p.m_nPortfolioId, 4);
  EXPECT_EQ(p.m_InstrumentId, 77);
  EXPECT_EQ(p.m_nOrderPriceType, '2');
  EXPECT_EQ(p.m_nQty, 2);
  EXPECT_EQ(p.m_nOpenClose, '0');
  EXPECT_EQ(p.m_nSide, '1');
  EXPECT_EQ(p.m_nHedgeFlag, '1');
  EXPECT_EQ(p.m_nVolumeCondition, '3');
  EXPECT_EQ(p.m_dPrice, 3500.5);
  EXPECT_EQ(p.m_dStopPx, 3490);
  EXPECT_EQ(p.m_strInstrumentID, "rb1705");
  EXPECT_EQ(p.m_strExchangeID, "SHFE");
  EXPECT_EQ(p.m_nStatus, '1');
  EXPECT_EQ(p.m_nCreateTime, 1462410200);
  EXPECT_FALSE(p.m_bCondition);
}

TEST(ParkedOrder, CopiesDropTheLentQuote) {
  auto quote = std::make_unique<CDepthMarketData>();
  CParkedOrder p = Conditional(0, 1, 3500);
  p.m_nID = 9;
  // The quote is only borrowed. The unique_ptr frees it below while p still holds its address, so
  // neither p's destructor nor a later use of p may follow that pointer.
  p.m_pMarketData = quote.get();
  CParkedOrder copy(p);
  EXPECT_EQ(copy.m_pMarketData, nullptr);
  EXPECT_EQ(copy.m_nID, 9);
  EXPECT_EQ(copy.m_dPrice, 3500);
  EXPECT_TRUE(copy.m_bCondition);
  CParkedOrder assigned;
  // Set to a real quote first, so the null expected below shows that assignment clears the pointer
  // and not that it was null from the start.
  assigned.m_pMarketData = quote.get();
  assigned = p;
  EXPECT_EQ(assigned.m_pMarketData, nullptr);
  EXPECT_EQ(assigned.m_nCompare, 1);
  EXPECT_EQ(p.m_pMarketData, quote.get());
  quote.reset();  // the copies hold nothing of it
  EXPECT_TRUE(copy == assigned);
  assigned.m_InstrumentId = 4;
  EXPECT_FALSE(copy == assigned);
}

TEST(ParkedOrder, TypeAndCondition) {
  CParkedOrder p;
  // The type decides whether the condition applies: 3 and 4 switch m_bCondition on, 1 and 2 switch
  // it off, even after SetCondition has set it.
  p.SetParkedOrderType(4);
  EXPECT_TRUE(p.m_bCondition);
  EXPECT_EQ(p.m_nParkedOrderType, 4);
  p.SetParkedOrderType(3);
  EXPECT_TRUE(p.m_bCondition);
  CParkedOrder q = Conditional(2, 3, 99);
  EXPECT_EQ(q.m_nPriceField, 2);
  EXPECT_EQ(q.m_nCompare, 3);
  // The trigger price lands in m_dPrice, the same field an ordinary price uses.
  EXPECT_EQ(q.m_dPrice, 99);
  EXPECT_TRUE(q.m_bCondition);
  q.SetParkedOrderType(2);
  EXPECT_FALSE(q.m_bCondition);
}

TEST(ParkedOrder, Match) {
  struct Case {
    const char* name;
    // Field 0 takes the last price, 1 the best bid and 2 the best ask; comparison 0 is >, 1 is >=,
    // 2 is < and 3 is <=. An ask of 0, or one below DBL_MIN, counts as no price: 0 < 3500 would
    // hold, yet the order must not fire. Those rows give the last price and the bid as 3400, so
    // reading the wrong field would show up as a match.
    int field, compare;
    double trigger, last, bid, ask;
    bool expected;
  } cases[] = {
      {"last >= equal", 0, 1, 3500, 3500, 0, 0, true},
      {"last > equal", 0, 0, 3500, 3500, 0, 0, false},
      {"last > above", 0, 0, 3500, 3501, 0, 0, true},
      {"last < below", 0, 2, 3500, 3499, 0, 0, true},
      {"last < equal", 0, 2, 3500, 3500, 0, 0, false},
      {"last <= equal", 0, 3, 3500, 3500, 0, 0, true},
      {"last <= above", 0, 3, 3500, 3501, 0, 0, false},
      {"bid >=", 1, 1, 3500, 0, 3500, 0, true},
      {"ask without price, <=", 2, 3, 3500, 3400, 3400, 0, false},
      {"ask without price, <", 2, 2, 3500, 3400, 3400, 0, false},
      {"ask below DBL_MIN", 2, 2, 3500, 3400, 3400, DBL_MIN / 2, false},
      {"ask <", 2, 2, 3500, 0, 0, 3499, true},
      {"unknown field", 3, 1, 3500, 3500, 3500, 3500, false},
      {"unset field", -1, 1, 3500, 3500, 3500, 3500, false},
      {"unknown comparison", 0, 4, 3500, 3500, 3500, 3500, false},
  };
  for (const Case& c : cases) {
    CDepthMarketData q;
    q.m_dPrice = c.last;
    q.m_dBidPrice1 = c.bid;
    q.m_dAskPrice1 = c.ask;
    CParkedOrder p = Conditional(c.field, c.compare, c.trigger);
    // Left unset on purpose: when a parked order is passed, its field, comparison and price are
    // used, not those of the object called. The second call below passes no order and uses its
    // own.
    COrderCondition self;
    EXPECT_EQ(self.Match(&q, &p), c.expected) << c.name;
    COrderCondition own;
    own.m_nPriceField = c.field;
    own.m_nCompare = c.compare;
    own.m_dTriggerPrice = c.trigger;
    EXPECT_EQ(own.Match(&q), c.expected) << c.name;
  }
  CDepthMarketData q;
  q.m_dPrice = 3600;
  CParkedOrder noCondition = Conditional(0, 1, 3500);
  // A last price of 3600 meets >= 3500, so the false below can only come from type 1 switching the
  // condition off.
  noCondition.SetParkedOrderType(1);
  COrderCondition c;
  EXPECT_FALSE(c.Match(&q, &noCondition));
  EXPECT_FALSE(c.Match(&q, nullptr));
  EXPECT_FALSE(c.Match(nullptr, &noCondition));
}

TEST(ParkedOrder, CheckAndGetOrder) {
  CParkedOrder p;
  // 0 is a valid id; -1 is what counts as unset in the breaks below.
  p.m_nID = 0;
  p.m_nProviderId = 1;
  p.m_InstrumentId = 2;
  p.m_nQty = 3;
  p.m_dPrice = 3500;
  p.m_dStopPx = 3400;
  p.m_nEntrustID = 7;
  p.m_nStrategyID = 8;
  p.m_nPortfolioId = 9;
  p.m_nOrderPriceType = '2';
  p.m_nOpenClose = '1';
  p.m_nSide = '1';
  p.m_nHedgeFlag = '1';
  p.m_nVolumeCondition = '1';
  p.m_strInstrumentID = "rb1705";
  p.m_strExchangeID = "SHFE";
  EXPECT_TRUE(p.Check());
  // GetOrder returns a new order that the caller owns and must delete.
  std::unique_ptr<COrder> o(p.GetOrder());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->m_nID, -1);
  EXPECT_EQ(o->m_nEntrustID, 7);
  EXPECT_EQ(o->m_nStrategyID, 8);
  EXPECT_EQ(o->m_nProviderId, 1);
  EXPECT_EQ(o->m_nPortfolioId, 9);
  EXPECT_EQ(o->m_InstrumentId, 2);
  EXPECT_EQ(o->m_nOrderPriceType, '2');
  EXPECT_EQ(o->m_nQty, 3);
  EXPECT_EQ(o->m_nOpenClose, '1');
  EXPECT_EQ(o->m_nSide, '1');
  EXPECT_EQ(o->m_nHedgeFlag, '1');
  EXPECT_EQ(o->m_nVolumeCondition, '1');
  EXPECT_EQ(o->m_dPrice, 3500);
  // The stop price of 3400 is not passed on, unlike the price.
  EXPECT_EQ(o->m_dStopPx, 0);
  EXPECT_EQ(o->m_nTimeInForce, '3');
  EXPECT_EQ(o->m_strInstrumentID, "rb1705");
  EXPECT_EQ(o->m_strExchangeID, "SHFE");
  EXPECT_EQ(o->m_nStatus, 0);

  struct Break {
    const char* name;
    // Each entry spoils one field of a good order, so a failure points at a single rule. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    void (*apply)(CParkedOrder&);
  } breaks[] = {
      {"no id", [](CParkedOrder& x) { x.m_nID = -1; }},
      {"no provider", [](CParkedOrder& x) { x.m_nProviderId = -1; }},
      {"no instrument", [](CParkedOrder& x) { x.m_InstrumentId = -1; }},
      {"already sent", [](CParkedOrder& x) { x.m_nStatus = '2'; }},
      {"deleted", [](CParkedOrder& x) { x.m_nStatus = '3'; }},
      {"no quantity", [](CParkedOrder& x) { x.m_nQty = 0; }},
      {"no price", [](CParkedOrder& x) { x.m_dPrice = 0; }},
  };
  for (const Break& b : breaks) {
    // A fresh copy each time keeps one break from hiding the next.
    CParkedOrder bad = p;
    b.apply(bad);
    EXPECT_FALSE(bad.Check()) << b.name;
    EXPECT_EQ(bad.GetOrder(), nullptr) << b.name;
  }
}

TEST(OrderCondition, ToString) {
  CInstrument ins;
  ins.m_dTickSize = 0.01;
  struct Case {
    int field, compare;
    // The tick size sets the number of decimals: 3500 is written 3500.00 with a tick of 0.01 but
    // 3500 with a tick of 1. An unset field or comparison adds no words, leaving only the price.
    double price, tick;
    const char* text;
  } cases[] = {
      {0, 1, 3500, 0.01, "当最新价≧3500.00时发出"},
      {1, 0, 3500, 1, "当买一价>3500时发出"},
      {2, 2, 3500.5, 0.5, "当卖一价<3500.5时发出"},
      {2, 3, 12.345, 0.001, "当卖一价≦12.345时发出"},
      {-1, -1, 3500, 1, "当3500时发出"},
  };
  COrderCondition c;
  for (const Case& k : cases) {
    CParkedOrder p;
    p.m_nPriceField = k.field;
    p.m_nCompare = k.compare;
    p.m_dPrice = k.price;
    ins.m_dTickSize = k.tick;
    EXPECT_EQ(c.ToString(&ins, &p), k.text);
  }
  CParkedOrder p;
  EXPECT_EQ(c.ToString(nullptr, &p), "");
  EXPECT_EQ(c.ToString(&ins, nullptr), "");
}

}  // namespace
