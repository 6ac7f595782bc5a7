// zelv-sanitize: asan
#include "Dealcore/basedata/Trade.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Exchange.h"

using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::CTrade;
using Zelv::Dealcore::CTradeSeries;
using Zelv::Dealcore::CTradeStatistics;
using Zelv::Dealcore::CTransaction;

namespace {

// Checks a single fill, a list of trade ids, and two running totals, one fed by trades and the
// other by execution reports. Fill and Report supply inputs whose identity fields are fixed, so a
// test varies just the amounts or the one field it is about. Both totals add up volume, amount and
// commission, and their average price is amount divided by volume.
CTrade Fill(int volume, double price, double commission) {
  CTrade t;
  t.m_nProviderId = 2;
  t.m_nInstrumentID = 40;
  t.m_strInstrumentID = "rb1705";
  t.m_nSide = '0';
  t.m_nOpenClose = '0';
  t.m_nHedgeFlag = '1';
  t.m_nVolume = volume;
  t.m_dPrice = price;
  t.m_dCommission = commission;
  return t;
}

CExecutionReport Report(int type, int tradeId, double volume, double price, double commission) {
  CExecutionReport r(type);
  r.m_nOrderId = 12;
  r.m_nInstrumentId = 40;
  r.m_nSide = '1';
  r.m_nTradeId = tradeId;
  r.m_dTradeVolume = volume;
  r.m_dTradePrice = price;
  r.m_dCommission = commission;
  return r;
}

TEST(Trade, DefaultsCloseAndText) {
  CTrade t;
  EXPECT_EQ(t.m_nID, -1);
  EXPECT_EQ(t.m_nProviderId, 0);
  EXPECT_EQ(t.m_nInstrumentID, -1);
  EXPECT_EQ(t.m_nOrderId, -1);
  // The closing flags are the characters '1' to '4'. '0' and '5' are their direct neighbours, and
  // plain 0 is the number, not the character.
  for (int flag : {int('0'), int('/'), 0, int('5')}) {
    t.m_nOpenClose = flag;
    EXPECT_FALSE(t.IsClose()) << flag;
  }
  for (int flag : {'1', '2', '3', '4'}) {
    t.m_nOpenClose = flag;
    EXPECT_TRUE(t.IsClose()) << flag;
  }
  struct Case {
    double price;
    const char* text;
  } cases[] = {{3500, "成交:rb1705,报单编号:-1,价格:3500,数量:2"},
               {3500.5, "成交:rb1705,报单编号:-1,价格:3500.5,数量:2"},
               {0.123456789, "成交:rb1705,报单编号:-1,价格:0.123457,数量:2"},
               {1234567.0, "成交:rb1705,报单编号:-1,价格:1.23457e+06,数量:2"}};
  // Prices show six significant digits, so 0.123456789 is rounded and 1234567 turns to exponent
  // form. The order number -1 is the default, which Fill leaves alone.
  for (const Case& c : cases) {
    CTrade f = Fill(2, c.price, 0);
    EXPECT_EQ(f.ToString(), c.text);
  }
}

TEST(Trade, SeriesTakesOnlyFills) {
  CTradeSeries s;
  for (int type = 0; type <= 12; ++type) {
    // The id is 100 plus the type, so the ids left in the list, 104 and 105, show that types 4 and
    // 5 were taken.
    CExecutionReport r = Report(type, 100 + type, 1, 1, 0);
    s.Add(r);
  }
  EXPECT_EQ(s.m_lstTradeId, (std::list<int>{104, 105}));
  CTradeSeries copy(s);
  EXPECT_EQ(copy.m_lstTradeId, s.m_lstTradeId);
}

TEST(Trade, StatisticsTotalsAndAverage) {
  CTrade first = Fill(2, 3500, 1.5);
  CTradeStatistics st(&first);
  EXPECT_EQ(st.m_nCount, 1);
  EXPECT_EQ(st.m_nVolume, 2);
  EXPECT_EQ(st.m_dAmount, 7000);
  EXPECT_EQ(st.m_dAvgPrice, 3500);
  EXPECT_EQ(st.m_strInstrumentId, "rb1705");
  CTrade second = Fill(3, 3510, 2);
  st.Add(&second);
  EXPECT_EQ(st.m_nCount, 2);
  EXPECT_EQ(st.m_nVolume, 5);
  EXPECT_EQ(st.m_dAmount, 17530);
  // 2 * 3500 + 3 * 3510 = 17530, and 17530 / 5 = 3506; a plain mean of the two prices would be
  // 3505.
  EXPECT_DOUBLE_EQ(st.m_dAvgPrice, 3506);
  EXPECT_EQ(st.m_dCommission, 3.5);
  st.Add(nullptr);
  EXPECT_EQ(st.m_nCount, 2);

  // A fill of volume 0 to empty totals leaves the average as it was.
  CTradeStatistics empty;
  CTrade zero = Fill(0, 99, 0);
  // Dividing amount by volume here would be 0 / 0, which is NaN. The fill still raises the count.
  empty.Add(&zero);
  EXPECT_EQ(empty.m_dAvgPrice, 0);
  EXPECT_EQ(empty.m_nCount, 1);
}

TEST(Trade, StatisticsContainsIgnoresTheHedgeFlag) {
  CTrade base = Fill(1, 1, 0);
  CTradeStatistics st(&base);
  struct Case {
    const char* name;
    void (*change)(CTrade&);
    bool contained;
  } cases[] = {
      {"same", [](CTrade&) {}, true},
      {"hedge flag", [](CTrade& t) { t.m_nHedgeFlag = '3'; }, true},
      {"code text", [](CTrade& t) { t.m_strInstrumentID = "other"; }, true},
      {"provider", [](CTrade& t) { t.m_nProviderId = 3; }, false},
      {"instrument id", [](CTrade& t) { t.m_nInstrumentID = 41; }, false},
      {"side", [](CTrade& t) { t.m_nSide = '1'; }, false},
      {"offset flag", [](CTrade& t) { t.m_nOpenClose = '1'; }, false},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so it differs from the base in one field at most.
    CTrade t = base;
    c.change(t);
    EXPECT_EQ(st.Contains(&t), c.contained) << c.name;
  }
  EXPECT_FALSE(st.Contains(nullptr));
}

TEST(Trade, TransactionTotalsOfReports) {
  CExecutionReport first = Report(4, 7, 2, 10, 0.5);
  // The constructor already counts the report it is given: volume 2, amount 20, trade id 7.
  CTransaction tx(first);
  EXPECT_EQ(tx.m_nOrderId, 12);
  EXPECT_EQ(tx.m_nInstrumentId, 40);
  EXPECT_EQ(tx.m_nSide, '1');
  EXPECT_FALSE(tx.m_bComplete);
  // Any report's trade id is taken; a fill of 0 leaves the average.
  CExecutionReport accepted = Report(2, 0, 0, 0, 0);
  tx.Add(accepted);
  EXPECT_EQ(tx.m_dAvgPrice, 10);
  // The last price follows each report, even one without volume, so the 10 is overwritten by 0.
  EXPECT_EQ(tx.m_dLastPrice, 0);
  CExecutionReport second = Report(5, 8, 3, 20, 1);
  tx.Add(second);
  EXPECT_EQ(tx.m_lstTradeId, (std::list<int>{7, 0, 8}));
  EXPECT_EQ(tx.m_dVolume, 5);
  EXPECT_EQ(tx.m_dAmount, 80);
  // 2 * 10 + 3 * 20 = 80, and 80 / 5 = 16.
  EXPECT_EQ(tx.m_dAvgPrice, 16);
  EXPECT_EQ(tx.m_dLastPrice, 20);
  EXPECT_EQ(tx.m_dCommission, 1.5);
}

}  // namespace
