// zelv-sanitize: asan tsan
#include "Dealcore/quotedata/DepthMarketData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/util/Common.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CTickData;
using Zelv::Util::CTimePoint;

namespace {

// NaN is not equal even to itself, so checks that expect it must use std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives the raw count so that time points can be compared and printed as integers. One tick is 100
// ns.
std::int64_t Ticks(const CTimePoint& t) { return t.GetTime().time_since_epoch().count(); }

// A local (TZ=CST-8) calendar time with milliseconds as ticks.
std::int64_t Local(int y, int mo, int d, int h, int mi, int s, int ms) {
  // A millisecond is 10,000 ticks. The last constructor argument stays 0 and the milliseconds are
  // added here instead.
  return Ticks(CTimePoint(y, mo, d, h, mi, s, 0)) + ms * 10'000LL;
}

// A consistent starting quote: the bid is below the last price, the ask above it, and the limits
// lie 5% either side of the previous settlement, 3500 * 0.95 = 3325 and 3500 * 1.05 = 3675. Tests
// change single fields of it.
CDepthMarketData Quote() {
  CDepthMarketData q;
  q.m_dPrice = 3510;
  q.m_dPreClosePrice = 3490;
  q.m_dPreSettlementPrice = 3500;
  q.m_dOpen = 3495;
  q.m_dBidPrice1 = 3509;
  q.m_dAskPrice1 = 3511;
  q.m_dUpperLimitPrice = 3675;
  q.m_dLowerLimitPrice = 3325;
  return q;
}

TEST(DepthMarketData, DefaultsAndInstrumentConstructor) {
  CDepthMarketData d;
  // The default provider id is 0 here, unlike the -1 of the rate classes, while the instrument id
  // starts at -1.
  EXPECT_EQ(d.m_nProviderId, 0);
  EXPECT_EQ(d.m_nInstrumentID, -1);
  EXPECT_EQ(d.m_dAskPrice5, 0);
  EXPECT_EQ(d.m_dAvePrice, 0);
  CInstrument ins;
  ins.m_nProviderId = 3;
  ins.m_nID = 17;
  ins.m_strSymbol = "rb1705";
  ins.m_strName = "螺纹钢1705";
  ins.m_strExchangeID = "SHFE";
  ins.m_dTickSize = 1;
  // Takes over only what identifies the instrument. Prices start at 0 until a quote fills them.
  CDepthMarketData q(ins);
  EXPECT_EQ(q.m_nProviderId, 3);
  EXPECT_EQ(q.m_nInstrumentID, 17);
  EXPECT_EQ(q.m_strInstrumentID, "rb1705");
  EXPECT_EQ(q.m_strInstrumentName, "螺纹钢1705");
  EXPECT_EQ(q.m_strExchangeID, "SHFE");
  EXPECT_EQ(q.m_dPrice, 0);
}

TEST(DepthMarketData, CopyTakesEveryLevelOfTheChain) {
  // The checked values all differ from the defaults, so a base class left out of the assignment
  // would show up as 0 or an empty text.
  CDepthMarketData a = Quote();
  a.m_strTradingDay = "20160505";
  a.m_nVolume = 12;
  a.m_nAskVolume5 = 9;
  a.m_dAvePrice = 3502.5;
  CDepthMarketData b;
  b = a;
  EXPECT_EQ(b.m_strTradingDay, "20160505");
  EXPECT_EQ(b.m_nVolume, 12);
  EXPECT_EQ(b.m_nAskVolume5, 9);
  EXPECT_EQ(b.m_dAvePrice, 3502.5);
  EXPECT_EQ(b.m_dUpperLimitPrice, 3675);
}

TEST(DepthMarketData, FormatDataClearsNonValuesOnly) {
  // The same five kinds of value that Is_nan reports in the Common.h tests.
  for (double bad : {kNaN, kInf, -kInf, DBL_MAX, DBL_MIN}) {
    CDepthMarketData q;
    q.m_dPrice = bad;
    q.m_dUpperLimitPrice = bad;
    q.m_dAskPrice3 = bad;
    q.m_dAveragePrice = bad;
    q.m_dAmount = bad;
    q.m_dAvePrice = bad;
    q.m_dPreOpenInterest = bad;
    q.m_dChange = bad;
    q.m_dChangePercent = bad;
    q.m_dLow = -0.0;
    q.m_dHigh = 3500.5;
    // Works in place on prices, amounts and open interest. The two change fields are not covered,
    // so code that reads them must expect non-values there.
    q.FormatData();
    EXPECT_EQ(q.m_dPrice, 0) << bad;
    EXPECT_EQ(q.m_dUpperLimitPrice, 0) << bad;
    EXPECT_EQ(q.m_dAskPrice3, 0) << bad;
    EXPECT_EQ(q.m_dAveragePrice, 0) << bad;
    EXPECT_EQ(q.m_dAmount, 0) << bad;
    EXPECT_EQ(q.m_dAvePrice, 0) << bad;
    EXPECT_EQ(q.m_dPreOpenInterest, 0) << bad;
    EXPECT_EQ(q.m_dHigh, 3500.5);
    // The change is left as it is.
    if (std::isnan(bad))
      EXPECT_TRUE(std::isnan(q.m_dChange) && std::isnan(q.m_dChangePercent));
    else
      EXPECT_EQ(q.m_dChange, bad);
  }
}

TEST(DepthMarketData, CalcExtData) {
  CDepthMarketData q;
  q.m_dPrice = 3520;
  q.m_dPreSettlementPrice = 3500;
  q.CalcExtData();
  EXPECT_DOUBLE_EQ(q.m_dChange, 20);
  // The change is measured from the previous settlement, not the previous close: 3520 - 3500 = 20,
  // which is about 0.571 percent.
  EXPECT_DOUBLE_EQ(q.m_dChangePercent, 20.0 / 3500 * 100);
  for (auto [price, pre] : {std::pair{3520.0, 0.0}, {0.0, 3500.0}, {-5.0, 3500.0}}) {
    CDepthMarketData r;
    r.m_dPrice = price;
    r.m_dPreSettlementPrice = pre;
    // Markers: when either price is not positive, the old change values stay and are not reset to
    // 0. A reused object can therefore carry a stale change.
    r.m_dChange = 7;
    r.m_dChangePercent = 8;
    r.CalcExtData();
    EXPECT_EQ(r.m_dChange, 7);
    EXPECT_EQ(r.m_dChangePercent, 8);
  }
}

TEST(DepthMarketData, LastAndBookPrices) {
  struct Case {
    // The price fields are listed in the order in which they are tried.
    double price, preClose, preSettle, open, expected;
  } cases[] = {
      {3510, 3490, 3500, 3495, 3510}, {0, 3490, 3500, 3495, 3490}, {kNaN, 0, 3500, 3495, 3500},
      {DBL_MAX, DBL_MIN, 0, 3495, 3495}, {0, 0, 0, 0, 0},       {-12.5, 1, 1, 1, -12.5},
  };
  for (const Case& c : cases) {
    CDepthMarketData q;
    q.m_dPrice = c.price;
    q.m_dPreClosePrice = c.preClose;
    q.m_dPreSettlementPrice = c.preSettle;
    q.m_dOpen = c.open;
    // The first usable price wins; 0 and non-values are skipped. In the fourth row DBL_MAX,
    // DBL_MIN and 0 are passed over and the open 3495 is taken. A negative price such as -12.5 is
    // real and is kept. If nothing is usable the answer is 0.
    EXPECT_EQ(q.GetLastPrice(), c.expected) << c.price << " " << c.preClose;
  }
  CDepthMarketData q = Quote();
  // True asks for the ask price and false for the bid.
  EXPECT_EQ(q.GetAskBidPrice(true), 3511);
  EXPECT_EQ(q.GetAskBidPrice(false), 3509);
  q.m_dAskPrice1 = kNaN;
  // Half of DBL_MIN is a tiny positive number that an equality test against DBL_MIN would miss. It
  // has to count as no price as well.
  q.m_dBidPrice1 = DBL_MIN / 2;
  EXPECT_EQ(q.GetAskBidPrice(true), 0);
  EXPECT_EQ(q.GetAskBidPrice(false), 0);
}

TEST(DepthMarketData, LimitBoards) {
  CDepthMarketData q = Quote();
  EXPECT_FALSE(q.IsUpperLimit());
  // Being exactly at the limit is enough.
  q.m_dPrice = 3675;
  EXPECT_TRUE(q.IsUpperLimit());
  EXPECT_FALSE(q.IsLowerLimit());
  q.m_dPrice = 3325;
  EXPECT_TRUE(q.IsLowerLimit());
  q.m_dLowerLimitPrice = 0;
  q.m_dPrice = 0;
  EXPECT_FALSE(q.IsLowerLimit());  // no limit: a price of 0 is not at it
}

TEST(DepthMarketData, CheckPrice) {
  struct Case {
    double lower, upper, price;
    bool ok;
    double result;
  } cases[] = {
      {8, 9, 10, true, 9}, {8, 9, 7, true, 8}, {8, 9, 8.5, true, 8.5},
      {0, 9, 10, false, 10}, {8, 0, 10, false, 10}, {-1, 9, 10, false, 10},
  };
  for (const Case& c : cases) {
    CDepthMarketData q;
    q.m_dLowerLimitPrice = c.lower;
    q.m_dUpperLimitPrice = c.upper;
    // CheckPrice changes its argument, so it gets a copy and the table row stays intact.
    double p = c.price;
    // Pulls the price into the limits: 10 becomes 9 and 7 becomes 8 for limits of 8 and 9. If
    // either limit is not positive it answers false and leaves the price alone, even when the
    // other limit would apply.
    EXPECT_EQ(q.CheckPrice(p), c.ok) << c.lower << " " << c.upper << " " << c.price;
    EXPECT_EQ(p, c.result);
  }
}

TEST(DepthMarketData, GetOrderPrice) {
  struct Case {
    const char* name;
    double last, preClose, preSettle, open, bid, ask, lower, upper;
    // Direction, whether to go beyond the counter price, and whether to go straight to the price
    // limit. The limit rows also set over.
    bool buy, over, limit;
    double tick;
    int ticks;
    double expected;
  } cases[] = {
      {"buy at the counter price", 3510, 0, 0, 0, 3509, 3511, 3325, 3675, true, false, false, 1, 5, 3511},
      {"sell at the counter price", 3510, 0, 0, 0, 3509, 3511, 3325, 3675, false, false, false, 1, 5, 3509},
      {"sell without a bid: last price", 3510, 0, 0, 0, 0, 3511, 3325, 3675, false, false, false, 1, 5, 3510},
      {"sell without a bid or any price", 0, 0, 0, 0, 0, 3511, 3325, 3675, false, false, false, 1, 5, 0},
      {"buy at the limit", 3510, 0, 0, 0, 3509, 3511, 3325, 3675, true, true, true, 1, 5, 3675},
      {"sell at the limit", 3510, 0, 0, 0, 3509, 3511, 3325, 3675, false, true, true, 1, 5, 3325},
      {"buy through the book", 3510, 0, 0, 0, 3509, 3511, 3325, 3675, true, true, false, 1, 5, 3516},
      {"sell through the book", 3510, 0, 0, 0, 3509, 3511, 3325, 3675, false, true, false, 1, 5, 3504},
      {"buy capped at the upper limit", 100, 0, 0, 0, 99.8, 100.0, 90, 100.6, true, true, false, 0.2, 5, 100.6},
      {"buy without an upper limit: last", 99.9, 0, 0, 0, 99.8, 100.0, 90, 0, true, true, false, 0.2, 5, 99.9},
      {"limit-up board without an ask", 3500, 0, 0, 0, 3499, 0, 3000, 3500, true, true, false, 1, 5, 3500},
      {"limit-up board, ask a non-value", 3500, 0, 0, 0, 3499, DBL_MAX, 3000, 3500, true, true, false, 1, 5, 3500},
      {"no ask and no last: previous close", 0, 3480, 0, 0, 0, 0, 3000, 3500, true, true, false, 1, 5, 3480},
      {"sell at limit-down without a bid", 3000, 0, 0, 0, 0, 3001, 3000, 3500, false, true, false, 1, 5, 3000},
  };
  for (const Case& c : cases) {
    CDepthMarketData q;
    q.m_dPrice = c.last;
    q.m_dPreClosePrice = c.preClose;
    q.m_dPreSettlementPrice = c.preSettle;
    q.m_dOpen = c.open;
    q.m_dBidPrice1 = c.bid;
    q.m_dAskPrice1 = c.ask;
    q.m_dLowerLimitPrice = c.lower;
    q.m_dUpperLimitPrice = c.upper;
    // Without over, a buy takes the ask and a sell the bid. With over, five ticks are added or
    // taken off: 3511 + 5 = 3516 and 3509 - 5 = 3504. A buy at 100 + 5 * 0.2 = 101 is held at the
    // upper limit 100.6. If the opposite price is missing, or a buy has no upper limit to hold it,
    // the GetLastPrice fallback is used: 99.9 in one row, the previous close 3480 in another.
    EXPECT_DOUBLE_EQ(q.GetOrderPrice(c.buy, c.over, c.limit, c.tick, c.ticks), c.expected) << c.name;
  }
}

TEST(DepthMarketData, GetOrderPriceWithoutTickSizeReports) {
  wincompat::AssertRecorder rec;
  CDepthMarketData q = Quote();
  // A tick of 0 adds nothing, so the buy stays at the ask.
  EXPECT_DOUBLE_EQ(q.GetOrderPrice(true, true, false, 0, 5), 3511);
  // Ends the test here if nothing was recorded, because the next lines read the first entry.
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.entries()[0].condition, "dPriceTick > 0");
  // Looks only for the file name, as the recorded path depends on where the build runs.
  EXPECT_NE(rec.entries()[0].file.find("DepthMarketData.cpp"), std::string::npos);
  // Starts the count again for the two calls that must not assert.
  rec.clear();
  q.GetOrderPrice(true, true, true, 0, 5);  // at the limit the tick is not needed
  q.GetOrderPrice(true, false, false, 0, 5);
  EXPECT_EQ(rec.count(), 0u);
}

TEST(DepthMarketData, GetDataByIndex) {
  CDepthMarketData q;
  // Bid and ask alternate level by level, so an even i is the bid of level i / 2 + 1. The volumes
  // below follow the same order, which lets one loop fill both: 104 is the third bid price and 204
  // its volume.
  double* prices[] = {&q.m_dBidPrice1, &q.m_dAskPrice1, &q.m_dBidPrice2, &q.m_dAskPrice2, &q.m_dBidPrice3,
                      &q.m_dAskPrice3, &q.m_dBidPrice4, &q.m_dAskPrice4, &q.m_dBidPrice5, &q.m_dAskPrice5};
  int* volumes[] = {&q.m_nBidVolume1, &q.m_nAskVolume1, &q.m_nBidVolume2, &q.m_nAskVolume2, &q.m_nBidVolume3,
                    &q.m_nAskVolume3, &q.m_nBidVolume4, &q.m_nAskVolume4, &q.m_nBidVolume5, &q.m_nAskVolume5};
  for (int i = 0; i < 10; ++i) {
    *prices[i] = 100 + i;
    *volumes[i] = 200 + i;
  }
  q.m_dPrice = 1;
  q.m_dPreSettlementPrice = 11;
  q.m_dPreClosePrice = 12;
  q.m_dPreOpenInterest = 118500;
  q.m_dOpen = 14;
  q.m_dHigh = 15;
  q.m_dLow = 16;
  q.m_nVolume = 17;
  q.m_dAmount = 18;
  q.m_dOpenInterest = 120000;
  q.m_dUpperLimitPrice = 22;
  q.m_dLowerLimitPrice = 23;
  q.m_dChange = 45;
  q.m_dChangePercent = 46;
  // 99 and 98 occur in no expected value, so an index that returned one of the two average prices
  // would fail.
  q.m_dAveragePrice = 99;
  q.m_dAvePrice = 98;
  struct Case {
    int index;
    double expected;
  } cases[] = {
      {0, 100},     {5, 100},  {1, 101},  {7, 101},  {4, 200},  {8, 201},  {6, 1},    {20, 1},    {11, 11},
      {12, 12},     {13, 118500}, {14, 14}, {15, 15}, {16, 16}, {17, 17},  {18, 18},  {19, 120000}, {22, 22},
      {23, 23},     {28, 102}, {29, 202}, {30, 103}, {31, 203}, {32, 104}, {33, 204}, {34, 105}, {35, 205},
      {36, 106},    {37, 206}, {38, 107}, {39, 207}, {40, 108}, {41, 208}, {42, 109}, {43, 209}, {45, 45},
      {46, 46},     {48, 1500}, {2, 0},   {3, 0},    {9, 0},    {10, 0},   {21, 0},   {24, 0},   {25, 0},
      {26, 0},      {27, 0},   {44, 0},   {47, 0},   {49, 0},   {-1, 0},   {1000, 0},
  };
  // Some values have two indexes: 0 and 5 give the first bid, 1 and 7 the first ask, 6 and 20 the
  // last price. Index 48 is calculated as 120000 - 118500 = 1500, the change in open interest.
  // Unknown indexes, negative ones included, give 0.
  for (const Case& c : cases) EXPECT_EQ(q.GetDataByIndex(c.index), c.expected) << c.index;
}

// ---- tick time points --------------------------------------------------------

CTickData Tick(const char* day, const char* time, int ms) {
  // Sets only the three fields that the expected time points are built from. The texts are taken
  // as given, so malformed ones can be passed on purpose.
  CTickData t;
  t.m_strTradingDay = day;
  t.m_strUpdateTime = time;
  t.m_nUpdateMillisec = ms;
  return t;
}

TEST(TickTimePoint, LiveTicksKeepTheirCalendarDate) {
  struct Case {
    const char* name;
    // Calendar parts and not ticks, so that the rows stay readable; Local turns the expected ones
    // into ticks.
    int now[7];  // y, m, d, h, mi, s, ms of the clock
    const char* day;
    const char* time;
    int ms;
    int expected[7];
  } cases[] = {
      {"Friday night, trading day Monday", {2026, 12, 11, 21, 0, 0, 200}, "20261214", "21:00:00", 0,
       {2026, 12, 11, 21, 0, 0, 0}},
      {"after midnight into Saturday", {2026, 12, 12, 0, 30, 0, 0}, "20261214", "00:30:00", 500,
       {2026, 12, 12, 0, 30, 0, 500}},
      {"morning session", {2026, 12, 14, 9, 30, 0, 100}, "20261214", "09:30:00", 0, {2026, 12, 14, 9, 30, 0, 0}},
      {"day's closing snapshot seen in the evening", {2026, 12, 14, 21, 5, 0, 0}, "20261214", "15:00:00", 0,
       {2026, 12, 14, 15, 0, 0, 0}},
      {"day's closing snapshot seen the next morning", {2026, 12, 15, 8, 50, 0, 0}, "20261214", "15:00:00", 0,
       {2026, 12, 14, 15, 0, 0, 0}},
      {"first tick of the day a little before the clock", {2026, 12, 15, 8, 55, 0, 0}, "20261215", "09:00:00", 0,
       {2026, 12, 15, 9, 0, 0, 0}},
      {"night-session tick ahead of a slow clock", {2026, 12, 14, 23, 52, 0, 0}, "20261215", "00:01:00", 0,
       {2026, 12, 15, 0, 1, 0, 0}},
      {"last tick before midnight seen just after", {2026, 12, 15, 0, 0, 0, 100}, "20261215", "23:59:59", 900,
       {2026, 12, 14, 23, 59, 59, 900}},
      {"just after midnight seen just before", {2026, 12, 14, 23, 59, 59, 900}, "20261215", "00:00:00", 100,
       {2026, 12, 15, 0, 0, 0, 100}},
      {"sloppy broker time text", {2026, 12, 14, 9, 2, 0, 0}, "20261214", "9:2", 0, {2026, 12, 14, 9, 2, 0, 0}},
      {"trading day a week ahead", {2026, 12, 11, 21, 0, 0, 0}, "20261218", "21:00:01", 0,
       {2026, 12, 11, 21, 0, 1, 0}},
      {"trading day more than a week away", {2026, 12, 11, 21, 0, 0, 0}, "20261219", "21:00:00", 0,
       {2026, 12, 19, 21, 0, 0, 0}},
      {"recorded tick of 2016", {2026, 12, 11, 21, 0, 0, 0}, "20160505", "09:02:58", 500,
       {2016, 5, 5, 9, 2, 58, 500}},
      {"trading day not a date", {2026, 12, 14, 10, 0, 0, 0}, "2026121", "10:00:00", 0,
       {2026, 12, 14, 10, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    wincompat::FakeClock clock;
    wincompat::ScopedClock scoped(&clock);
    // The result depends on the clock because a night session already carries the next trading
    // day. For a trading day near the clock, the time of day goes on the latest date that is at
    // most ten minutes ahead of it. Friday 21:00 with trading day Monday thus stays on Friday.
    // Seven days ahead still counts as near; eight days ahead, or the day in 2016, is used as it
    // stands.
    clock.SetLocal(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4], c.now[5], c.now[6]);
    CTickData t = Tick(c.day, c.time, c.ms);
    const int* e = c.expected;
    EXPECT_EQ(Ticks(t.GetTimePoint()), Local(e[0], e[1], e[2], e[3], e[4], e[5], e[6])) << c.name;
    // The trading day is left as received, even when the time point falls on another date.
    EXPECT_EQ(t.m_strTradingDay, c.day);
  }
}

TEST(TickTimePoint, NoMoreThanTenMinutesAhead) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // At noon, the midnight before and the end of the same day are both about twelve hours away, so
  // the two directions can be compared.
  clock.SetLocal(2026, 12, 14, 12, 0, 0, 0);
  EXPECT_EQ(Ticks(Tick("20261214", "00:00:00", 0).GetTimePoint()), Local(2026, 12, 14, 0, 0, 0, 0));
  EXPECT_EQ(Ticks(Tick("20261214", "00:00:00", 1).GetTimePoint()), Local(2026, 12, 14, 0, 0, 0, 1));
  // Later today is half a day ahead: the time was yesterday's.
  EXPECT_EQ(Ticks(Tick("20261214", "23:59:59", 999).GetTimePoint()), Local(2026, 12, 13, 23, 59, 59, 999));
  // Ten minutes ahead is the bound.
  EXPECT_EQ(Ticks(Tick("20261214", "12:10:00", 0).GetTimePoint()), Local(2026, 12, 14, 12, 10, 0, 0));
  // One millisecond past the bound moves the tick back by a whole day.
  EXPECT_EQ(Ticks(Tick("20261214", "12:10:00", 1).GetTimePoint()), Local(2026, 12, 13, 12, 10, 0, 1));
}

TEST(TickTimePoint, TimePointsFollowTheClockThroughTheNight) {
  // A night session from Friday 21:00 to Saturday 02:30 with trading day
  // Monday: the time points never go back.
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // The clock moves before each reading, so the first tick is at 21:06 and not at 20:59.
  clock.SetLocal(2026, 12, 11, 20, 59, 0, 0);
  std::int64_t previous = 0;
  // Steps of seven minutes give 48 ticks, the last at 02:35, and they pass midnight without
  // landing on it.
  for (int minute = 0; minute <= 330; minute += 7) {
    clock.AdvanceMs(7 * 60 * 1000);
    std::tm tm{};
    // Stops the test if the local time cannot be read, since the text below would then be made of
    // zeros.
    ASSERT_TRUE(wincompat::LocalNow(&tm));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::int64_t t = Ticks(Tick("20261214", text, 0).GetTimePoint());
    // The fake clock stands on a whole second and the tick has no milliseconds, so both must agree
    // to the tick.
    EXPECT_EQ(t, clock.NowTicks()) << text;
    EXPECT_GT(t, previous);
    previous = t;
  }
}

TEST(TickTimePoint, RecordedTicksAgreeWithTheTextConversion) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // A fixed clock matters even for old ticks, because a trading day of the wrong length is
  // replaced by today's date.
  clock.SetLocal(2026, 12, 14, 10, 0, 0, 0);
  const char* days[] = {"20160505", "20160229", "20161231", "20160230", "20161301", "19991231", "2016050a",
                        "201605051"};
  const char* times[] = {"09:02:58", "9:2:5",   "23:59:59", "00:00:00", "24:00:00", "-1:00:00",
                         "abc",      "12:30",   " 8: 7: 6", "+9:02:58", "09:02:58xyz"};
  for (const char* day : days) {
    for (const char* time : times) {
      CTickData t = Tick(day, time, 250);
      // The expected value comes from ConvertTime and not from a table, so malformed days and
      // times have to be read alike by both. Its seconds are scaled by 10,000,000 ticks and 250 ms
      // are added.
      const std::int64_t expected = Zelv::Util::ConvertTime(day, time) * 10'000'000LL + 250 * 10'000LL;
      EXPECT_EQ(Ticks(t.GetTimePoint()), expected) << day << " " << time;
    }
  }
}

TEST(TickTimePoint, ThreadsPlaceTicksAlike) {
  // Broker callback threads and the message-manager thread stamp ticks at
  // the same time; each keeps its own calendar cache.
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  clock.SetLocal(2026, 12, 11, 23, 59, 59, 0);
  // Read by all threads without a lock, as nothing changes them after this. Their different days
  // make each thread switch dates all the time, which is where a shared cache would go wrong.
  const CTickData ticks[] = {Tick("20261214", "23:59:58", 0), Tick("20261214", "00:00:01", 0),
                             Tick("20160505", "09:02:58", 500), Tick("20261211", "15:00:00", 0)};
  std::vector<std::int64_t> expected;
  // Worked out on this thread before the others start, so the vector is only read while they run.
  for (const CTickData& t : ticks) expected.push_back(Ticks(t.GetTimePoint()));
  std::vector<std::thread> threads;
  // One counter for each of the four threads, so they do not write to the same element. The size
  // must follow the thread count.
  std::vector<int> mismatches(4, 0);
  for (int k = 0; k < 4; ++k) {
    // k is copied because the loop changes it while the thread runs. The rest is taken by
    // reference and lives until after the join.
    threads.emplace_back([&, k] {
      for (int round = 0; round < 2000; ++round)
        for (std::size_t i = 0; i < std::size(ticks); ++i)
          if (Ticks(ticks[i].GetTimePoint()) != expected[i]) ++mismatches[k];
    });
  }
  // The counters may be read only after this; before the join it would be a data race.
  for (auto& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  // The threads were compared only with this thread's own results. Fixed dates also rule out that
  // all of them were wrong in the same way.
  EXPECT_EQ(expected[0], Local(2026, 12, 11, 23, 59, 58, 0));
  EXPECT_EQ(expected[1], Local(2026, 12, 12, 0, 0, 1, 0));
}

TEST(TickTimePoint, PartRulesForMissingParts) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // The update time and the trading day are each left out once, and they behave differently: a
  // missing time drops the date as well, a missing day does not drop the time.
  clock.SetLocal(2026, 12, 14, 10, 0, 0, 0);
  // An empty update time: the milliseconds alone.
  EXPECT_EQ(Ticks(Tick("20261214", "", 250).GetTimePoint()), 250 * 10'000LL);
  // A short trading day: today's local date.
  EXPECT_EQ(Ticks(Tick("", "09:02:58", 500).GetTimePoint()), Local(2026, 12, 14, 9, 2, 58, 500));
}

TEST(DepthMarketData, ToSampleString) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // Two seconds after the tick, so the tick is placed on this same date.
  clock.SetLocal(2016, 5, 5, 9, 3, 0, 0);
  CDepthMarketData q;
  q.m_strInstrumentID = "rb1705";
  q.m_strTradingDay = "20160505";
  q.m_strUpdateTime = "09:02:58";
  // An exact tie in binary, which rounds to the even digit: 3500.12 and not 3500.13.
  q.m_dPrice = 3500.125;
  q.m_nVolume = 25;
  q.m_dAmount = 875000.4;
  // Date and time parts are written without leading zeros, and the amount is rounded to a whole
  // number.
  EXPECT_EQ(q.ToSampleString(), "合约:rb1705,时间:2016-5-5|9:2:58,最新价:3500.12,成交量:25,成交额:875000");
  q.m_nVolume = 0;  // "%.d" writes nothing for 0
  EXPECT_EQ(q.ToSampleString(), "合约:rb1705,时间:2016-5-5|9:2:58,最新价:3500.12,成交量:,成交额:875000");
}

}  // namespace
