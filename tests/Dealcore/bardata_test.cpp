// zelv-sanitize: asan
#include "Dealcore/quotedata/BarData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Dealcore/quotedata/DepthMarketData.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CBarData;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Util::CTimePoint;

namespace {

// The raw count of the clock's 100-nanosecond units, so that times are compared exactly.
std::int64_t Ticks(const CTimePoint& t) { return t.GetTime().time_since_epoch().count(); }

// Milliseconds are added by hand as 10,000 units each: 500 ms adds 5,000,000.
std::int64_t Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return Ticks(CTimePoint(y, mo, d, h, mi, s, 0)) + ms * 10'000LL;
}

// Ticks are stamped on 2016-05-05 and the clock stands just after them.
class BarTest : public ::testing::Test {
 protected:
  BarTest() : scoped_(&clock_) { clock_.SetLocal(2016, 5, 5, 9, 0, 0); }

  // The default instrument matches the bars built with id 7, so the mismatch check stays quiet
  // unless a test passes another id.
  CDepthMarketData Tick(const char* time, int ms, double price, int volume, double amount, int instrument = 7) {
    CDepthMarketData t;
    t.m_nInstrumentID = instrument;
    t.m_strTradingDay = "20160505";
    t.m_strUpdateTime = time;
    t.m_nUpdateMillisec = ms;
    t.m_dPrice = price;
    t.m_nVolume = volume;
    t.m_dAmount = amount;
    t.m_dOpenInterest = 1000;
    return t;
  }

  // Must stay declared before scoped_, which takes its address: members are built in this order
  // and destroyed in reverse, so the clock outlives its user.
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_;
};

TEST_F(BarTest, Defaults) {
  // Moved away from the fixture's 09:00:00, so the three times below can only match if the
  // constructor read the clock.
  clock_.SetLocal(2016, 5, 5, 9, 1, 2, 3);
  CBarData bar(7, 0, 60);
  EXPECT_EQ(bar.m_nInstrumentID, 7);
  EXPECT_EQ(bar.m_nBarType, 0);
  EXPECT_EQ(bar.m_nBarSize, 60);
  EXPECT_EQ(bar.m_nTickCount, 0);
  EXPECT_EQ(bar.m_nState, 0);
  EXPECT_EQ(Ticks(bar.m_openTime), Local(2016, 5, 5, 9, 1, 2, 3));
  EXPECT_EQ(Ticks(bar.m_updateTime), Local(2016, 5, 5, 9, 1, 2, 3));
  EXPECT_EQ(Ticks(bar.GetDataTime()), Local(2016, 5, 5, 9, 1, 2, 3));
  EXPECT_EQ(CBarData().m_nInstrumentID, -1);
}

// The first tick opens the bar and supplies the baseline for volume and turnover, so it adds no
// volume itself. Later ticks widen high and low, move the close and measure from that baseline.
// The state is 2 after SetData and 0 once UpdateData has run.
TEST_F(BarTest, OpenWidenAndVolumeAfterTheFirstTick) {
  CBarData bar(7, 0, 60);
  auto t0 = Tick("09:02:58", 500, 10, 100, 1000.0);
  bar.SetData(&t0);
  EXPECT_EQ(bar.m_nState, 2);
  EXPECT_EQ(bar.m_dBarVolume, 0);
  EXPECT_EQ(bar.m_dInterest, 1000);
  EXPECT_EQ(Ticks(bar.m_openTime), Local(2016, 5, 5, 9, 2, 0));
  EXPECT_EQ(Ticks(bar.m_updateTime), Local(2016, 5, 5, 9, 2, 58, 500));
  struct Step {
    double price;
    int volume;
    double amount;
  } steps[] = {{12, 110, 1120.5}, {9, 120, 1210.5}, {11, 135, 1375.5}};
  for (const Step& s : steps) {
    auto t = Tick("09:02:59", 0, s.price, s.volume, s.amount);
    t.m_dOpenInterest = 5;  // taken once, at the first tick
    bar.UpdateData(&t);
  }
  EXPECT_EQ(bar.m_dOpenPrice, 10);
  EXPECT_EQ(bar.m_dHighPrice, 12);
  EXPECT_EQ(bar.m_dLowPrice, 9);
  EXPECT_EQ(bar.m_dClosePrice, 11);
  EXPECT_EQ(bar.m_nTickCount, 4);
  EXPECT_EQ(bar.m_nState, 0);
  // Counters are cumulative: 135 less the 100 of the first tick.
  EXPECT_EQ(bar.m_dBarVolume, 35);
  EXPECT_EQ(bar.m_dBarAmount, 1375.5 - 1000.0);
  EXPECT_EQ(bar.m_dBeginVolume, 100);
  EXPECT_EQ(bar.m_dLastVolume, 135);
  EXPECT_EQ(bar.m_dLastAmount, 1375.5);
  EXPECT_EQ(bar.m_dInterest, 1000);
  // This is not turnover over volume, which would be 375.5 / 35, about 10.73.
  EXPECT_DOUBLE_EQ(bar.Average(), 10.5);
  EXPECT_EQ(Ticks(bar.m_updateTime), Local(2016, 5, 5, 9, 2, 59));
}

TEST_F(BarTest, RestartingCountersAddWhatTradedSinceTheRestart) {
  // A bar spanning the start of a new trading day: the counters restart.
  struct Step {
    int volume;
    double amount;
    double barVolume, barAmount;
  } steps[] = {
      {5000, 50000, 0, 0},    // opening tick
      {5010, 50100, 10, 100},  // rising: difference from the first tick
      {4, 40, 14, 140},        // restart: the tick's own figures are added
      {9, 90, 19, 190},        // rising again after the restart
      {9, 90, 19, 190},
      {3, 30, 22, 220},        // a second restart
  };
  CBarData bar(7, 1, 100);
  bool first = true;
  for (const Step& s : steps) {
    auto t = Tick("20:59:00", 0, 10, s.volume, s.amount);
    if (first)
      bar.SetData(&t);
    else
      bar.UpdateData(&t);
    first = false;
    // A counter lower than the last one is taken as a restart. Going from 5010 to 4 adds the whole
    // 4 to the 10 so far, giving 14, and the next tick, 9, adds only 5, giving 19.
    EXPECT_EQ(bar.m_dBarVolume, s.barVolume) << s.volume;
    EXPECT_EQ(bar.m_dBarAmount, s.barAmount) << s.volume;
    // The last volume follows the counter down too, as the next difference is taken from it.
    EXPECT_EQ(bar.m_dLastVolume, s.volume);
  }
}

// Without a restart the turnover must equal the latest amount minus the first, to the last bit.
// Adding up the separate steps could collect rounding errors, which the exact comparison would
// catch.
TEST_F(BarTest, RisingTurnoverIsTheExactDifference) {
  CBarData bar(7, 1, 100);
  auto t0 = Tick("09:00:00", 0, 10, 1, 0.1);
  bar.SetData(&t0);
  double amounts[] = {0.3, 0.7, 1.1, 2.9, 1e9 + 0.3};
  for (double a : amounts) {
    auto t = Tick("09:00:01", 0, 10, 2, a);
    bar.UpdateData(&t);
    EXPECT_EQ(bar.m_dBarAmount, a - 0.1) << a;
  }
}

// A time bar opens at the tick's seconds since local midnight, rounded down to a multiple of the
// size. With size 7, 00:00:20 gives 14. As 86400 is not a multiple of 7, a grid carried over from
// an earlier day need not fall there.
TEST_F(BarTest, PeriodsAlignFromLocalMidnight) {
  struct Case {
    int size;
    int tick[7];  // the tick's local time: y, m, d, h, mi, s, ms
    int open[6];
  } cases[] = {
      {60, {2016, 5, 5, 9, 2, 58, 500}, {2016, 5, 5, 9, 2, 0}},
      {300, {2016, 5, 5, 9, 2, 58, 500}, {2016, 5, 5, 9, 0, 0}},
      {3600, {2016, 5, 5, 23, 30, 0, 0}, {2016, 5, 5, 23, 0, 0}},
      {7, {2016, 5, 6, 0, 0, 20, 0}, {2016, 5, 6, 0, 0, 14}},
      {60, {2016, 5, 5, 0, 0, 0, 0}, {2016, 5, 5, 0, 0, 0}},
      {86400, {2016, 5, 5, 15, 0, 0, 0}, {2016, 5, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const int* k = c.tick;
    // The clock is set to the tick's own moment, so clock and trading day name the same date in
    // each case.
    clock_.SetLocal(k[0], k[1], k[2], k[3], k[4], k[5], k[6]);
    char day[16], time[16];
    std::snprintf(day, sizeof day, "%04d%02d%02d", k[0], k[1], k[2]);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", k[3], k[4], k[5]);
    CBarData bar(7, 0, c.size);
    auto t = Tick(time, k[6], 10, 1, 1);
    t.m_strTradingDay = day;
    const int* o = c.open;
    EXPECT_EQ(Ticks(bar.GetBarOpenTime(&t)), Local(o[0], o[1], o[2], o[3], o[4], o[5])) << c.size << " " << time;
    bar.SetData(&t);
    // The close is the open plus the whole period at 10,000,000 units a second: a 60-second bar
    // opened at 09:02:00 closes at 09:03:00.
    EXPECT_EQ(Ticks(bar.GetBarCloseTime(&t)), Local(o[0], o[1], o[2], o[3], o[4], o[5]) + c.size * 10'000'000LL);
  }
}

TEST_F(BarTest, NightTicksOpenBarsOnTheirCalendarDay) {
  // Friday 21:00:30 with Monday's trading day opens a minute bar at Friday 21:00.
  clock_.SetLocal(2016, 5, 6, 21, 0, 31);
  CBarData bar(7, 0, 60);
  auto t = Tick("21:00:30", 0, 10, 1, 1);
  // The trading day alone would put the opening on 9 May. The clock, one second past the tick,
  // stands on the evening it belongs to.
  t.m_strTradingDay = "20160509";
  bar.SetData(&t);
  EXPECT_EQ(Ticks(bar.m_openTime), Local(2016, 5, 6, 21, 0, 0));
}

// Types 1 to 3 have no time grid, so opening and closing time are both the tick's time,
// milliseconds included.
TEST_F(BarTest, OtherTypesUseTheTicksTime) {
  for (int type : {1, 2, 3}) {
    CBarData bar(7, type, 60);
    auto t = Tick("09:02:58", 500, 10, 1, 1);
    EXPECT_EQ(Ticks(bar.GetBarOpenTime(&t)), Local(2016, 5, 5, 9, 2, 58, 500));
    EXPECT_EQ(Ticks(bar.GetBarCloseTime(&t)), Local(2016, 5, 5, 9, 2, 58, 500));
  }
  // A time bar of size 0 has no multiple to round down to and would divide by zero. It uses the
  // tick's time as it stands.
  CBarData zero(7, 0, 0);
  auto t = Tick("09:02:58", 500, 10, 1, 1);
  EXPECT_EQ(Ticks(zero.GetBarOpenTime(&t)), Local(2016, 5, 5, 9, 2, 58, 500));
}

TEST_F(BarTest, CopiesAndTheSourceConstructor) {
  CBarData bar(7, 0, 60);
  auto t0 = Tick("09:02:58", 500, 10, 100, 1000);
  bar.SetData(&t0);
  CBarData copy = bar;
  EXPECT_EQ(copy.m_openTime, bar.m_openTime);
  EXPECT_EQ(copy.GetDataTime(), bar.GetDataTime());
  // Moves the clock so that a fresh stamp differs from a copied one. The plain copy keeps the
  // source's data time, while the constructor from a pointer takes over prices, counters and bar
  // times but stamps its data time anew.
  clock_.AdvanceMs(1500);
  CBarData fromPointer(&bar);
  EXPECT_EQ(fromPointer.m_openTime, bar.m_openTime);
  EXPECT_EQ(fromPointer.m_updateTime, bar.m_updateTime);
  EXPECT_EQ(fromPointer.m_dBeginVolume, 100);
  EXPECT_EQ(fromPointer.m_nTickCount, 1);
  EXPECT_EQ(Ticks(fromPointer.GetDataTime()), clock_.NowTicks());
  EXPECT_NE(fromPointer.GetDataTime(), bar.GetDataTime());
}

TEST_F(BarTest, WrongInputReportsAndIsSafe) {
  wincompat::AssertRecorder rec;
  CBarData bar(7, 0, 60);
  bar.SetData(nullptr);
  bar.UpdateData(nullptr);
  EXPECT_EQ(bar.m_nTickCount, 0);
  // One report for each null call, and neither counted a tick.
  EXPECT_EQ(rec.count(), 2u);
  EXPECT_TRUE(rec.saw("pData != NULL"));
  rec.clear();
  auto other = Tick("09:02:58", 0, 10, 1, 1, 8);
  bar.SetData(&other);  // reported, then done as asked
  EXPECT_TRUE(rec.saw("m_nInstrumentID == pData->m_nInstrumentID"));
  EXPECT_EQ(bar.m_nTickCount, 1);
}

// Prices have two decimals, while open interest and turnover are printed whole. Times carry no
// leading zeros, so 09:02:00 appears as 9:2:0. The turnover is the bar's own: 1250 - 1000 = 250.
TEST_F(BarTest, ToString) {
  CBarData bar(7, 0, 60);
  auto t0 = Tick("09:02:58", 0, 10, 100, 1000);
  bar.SetData(&t0);
  auto t1 = Tick("09:02:59", 0, 12.5, 110, 1250);
  bar.UpdateData(&t1);
  EXPECT_EQ(bar.ToString(),
            "合约:7,开盘:10.00,最高:12.50,最低:10.00,收盘:12.50,开始时间:2016-5-5|9:2:0,结束时间:2016-5-5|9:2:59,"
            "持仓量:1000,成交额:250");
}

}  // namespace
