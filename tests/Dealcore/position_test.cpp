// zelv-sanitize: asan
#include "Dealcore/basedata/Position.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "Dealcore/basedata/Trade.h"

using Zelv::Dealcore::CPosition;
using Zelv::Dealcore::CPositionBase;
using Zelv::Dealcore::CPositionDetail;
using Zelv::Dealcore::CTrade;

namespace {

// Checks how a fill becomes a position or a position detail, and what the two then report about
// direction, age, volume and text. OpeningFill builds an opening fill of 3 with the side the
// caller picks. Its transaction date is a day before its trading day, so a test can tell which of
// the two a detail keeps. Directions are character codes: '2' is long, '3' is short and '1' is
// net.
CTrade OpeningFill(int side) {
  CTrade t;
  t.m_nProviderId = 2;
  t.m_nInstrumentID = 40;
  t.m_strInstrumentID = "rb1705";
  t.m_nSide = side;
  t.m_nOpenClose = '0';
  t.m_nHedgeFlag = '3';
  t.m_strTradeID = "  123456";
  t.m_nVolume = 3;
  t.m_dPrice = 3500;
  t.m_dMargin = 10500;
  t.m_dPremium = 1.5;
  t.m_strTransactDate = "20170502";  // a night-session fill
  t.m_strTradingDay = "20170503";
  return t;
}

TEST(Position, DirectionPredicates) {
  struct Case {
    int direction;
    bool isLong, isShort, isNet;
    // 0 means there is no opposite. Only '2' and '3' swap with each other; net has none, though it
    // also counts as long.
    int reverse;
  } cases[] = {
      {'1', true, false, true, 0}, {'2', true, false, false, '3'}, {'3', false, true, false, '2'},
      {'4', false, false, false, 0}, {0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    CPositionBase p;
    p.m_nLongShort = c.direction;
    EXPECT_EQ(p.IsLongPosition(), c.isLong) << c.direction;
    EXPECT_EQ(p.IsShortPosition(), c.isShort) << c.direction;
    EXPECT_EQ(p.IsNetPosition(), c.isNet) << c.direction;
    EXPECT_EQ(p.GetReverseDirection(), c.reverse) << c.direction;
  }
}

TEST(Position, FromTrade) {
  struct Case {
    // Side '1' gives a short position. The other sides tried, even the unknown '9', give a long
    // one.
    int side, direction;
  } cases[] = {{'0', '2'}, {'1', '3'}, {'9', '2'}};
  for (const Case& c : cases) {
    CTrade t = OpeningFill(c.side);
    CPosition p(&t);
    EXPECT_EQ(p.m_nLongShort, c.direction) << c.side;
    EXPECT_EQ(p.m_nProviderId, 2);
    EXPECT_EQ(p.m_strInstrumentId, "rb1705");
    EXPECT_EQ(p.m_nHedgeFlag, '3');
    EXPECT_EQ(p.m_nInstrumentId, -1);  // not taken from the trade
    EXPECT_TRUE(p.m_strExchangeId.empty());
    // The fill's volume of 3 is not added; the constructor leaves the total at 0.
    EXPECT_EQ(p.m_nTotalPosition, 0);

    CPositionDetail d(t);
    EXPECT_EQ(d.m_nLongShort, c.direction) << c.side;
  }
  // A null trade is accepted and leaves the defaults.
  CPosition none(nullptr);
  EXPECT_EQ(none.m_nProviderId, -1);
}

TEST(Position, DetailFromTradeUsesTheTradingDay) {
  CTrade t = OpeningFill('1');
  CPositionDetail d(t);
  EXPECT_EQ(d.m_nProviderId, 2);
  EXPECT_EQ(d.m_nInstrumentId, 40);
  EXPECT_EQ(d.m_strInstrumentId, "rb1705");
  EXPECT_EQ(d.m_nHedgeFlag, '3');
  EXPECT_EQ(d.m_strTradeID, "  123456");
  EXPECT_EQ(d.m_dVolume, 3);
  EXPECT_EQ(d.m_dOpenPrice, 3500);
  EXPECT_EQ(d.m_nOpenVolume, 0);
  EXPECT_EQ(d.m_dMargin, 10500);
  EXPECT_EQ(d.m_dPremium, 1.5);
  // The fill's own date, 20170502, is replaced by its trading day, so a lot opened in the night
  // session counts as today's on 20170503.
  EXPECT_EQ(d.m_strTransactDate, "20170503");
  EXPECT_EQ(d.m_strTradingDay, "20170503");

  struct Case {
    std::string transactDate, tradingDay;
    // True only when the dates are equal and not empty: two empty dates match each other but still
    // give false.
    bool today;
  } cases[] = {{"20170503", "20170503", true},
               {"20170503", "20170502", false},
               {"20170503", "", false},
               {"", "", false}};
  for (const Case& c : cases) {
    CPositionDetail lot;
    lot.m_strTransactDate = c.transactDate;
    EXPECT_EQ(lot.IsTodayPosition(c.tradingDay), c.today) << c.transactDate << "/" << c.tradingDay;
  }
}

TEST(Position, DatesAsLocalMidnight) {
  // Tests run in China Standard Time: 2017-05-03 00:00:00 is 2017-05-02 16:00 UTC.
  const std::int32_t midnight = 1493740800;
  CPosition p;
  // Without a date the time is 0, not a parse of empty text.
  EXPECT_EQ(p.GetPositionTime(), 0);
  p.m_strPositionDate = "20170503";
  // 1493740800 is 17288 whole days plus 57600 seconds, which is 16:00 UTC and so midnight eight
  // hours further east.
  EXPECT_EQ(p.GetPositionTime(), midnight);
  CPositionDetail d;
  EXPECT_EQ(d.GetTime(), 0);
  d.m_strTransactDate = "20170503";
  EXPECT_EQ(d.GetTime(), midnight);
}

TEST(Position, ContainsDetail) {
  CPosition p;
  p.m_nProviderId = 2;
  p.m_strInstrumentId = "rb1705";
  p.m_nLongShort = '2';
  p.m_nHedgeFlag = '1';
  CPositionDetail d;
  d.m_nProviderId = 2;
  d.m_strInstrumentId = "rb1705";
  d.m_nLongShort = '2';
  d.m_nHedgeFlag = '3';
  EXPECT_TRUE(p.Contain(&d, 0));
  EXPECT_FALSE(p.Contain(&d, '1'));  // the hedge flag counts only then
  d.m_nHedgeFlag = '1';
  EXPECT_TRUE(p.Contain(&d, '1'));
  // The hedge flags agree by now, so only the direction can cause the false. It is put back before
  // the provider is changed, to test one key at a time.
  d.m_nLongShort = '3';
  EXPECT_FALSE(p.Contain(&d, 0));
  d.m_nLongShort = '2';
  d.m_nProviderId = 5;
  EXPECT_FALSE(p.Contain(&d, 0));
  EXPECT_FALSE(p.Contain(nullptr, 0));
}

TEST(Position, InitDataKeepsKeysAndDates) {
  CPosition p;
  p.m_nProviderId = 2;
  p.m_nInstrumentId = 40;
  p.m_nLongShort = '3';
  p.m_nHedgeFlag = '1';
  p.m_strPositionDate = "20170503";
  p.m_strTradingDay = "20170503";
  p.m_nTodayPosition = 2;
  p.m_nTotalPosition = 5;
  p.m_dCloseVolume = 4;
  p.m_dMargin = 15000;
  p.m_dLastSettlementPrice = 3400;
  // Taken before the reset, to show that a copy keeps its own figures when the source is cleared.
  CPosition copy(p);
  EXPECT_EQ(copy.m_dMargin, 15000);
  p.InitData();
  EXPECT_EQ(p.m_nTodayPosition, 0);
  EXPECT_EQ(p.m_nTotalPosition, 0);
  EXPECT_EQ(p.m_dCloseVolume, 0);
  EXPECT_EQ(p.m_dMargin, 0);
  // The last settlement price goes with the volumes and amounts, so it has to be filled in again
  // after InitData.
  EXPECT_EQ(p.m_dLastSettlementPrice, 0);
  EXPECT_EQ(p.m_nProviderId, 2);
  EXPECT_EQ(p.m_nInstrumentId, 40);
  EXPECT_EQ(p.m_nLongShort, '3');
  EXPECT_EQ(p.m_nHedgeFlag, '1');
  EXPECT_EQ(p.m_strPositionDate, "20170503");
  EXPECT_EQ(p.GetCloseVol(), 0);
  // The closable volume follows the total of 5, not the 4 held in m_dCloseVolume.
  EXPECT_EQ(copy.GetCloseVol(), 5);
}

TEST(Position, Texts) {
  CPosition p;
  p.m_strInstrumentId = "rb1705";
  p.m_strExchangeId = "SHFE";
  p.m_nTotalPosition = 5;
  p.m_nTodayPosition = 2;
  p.m_nYdPosition = 3;
  p.m_nLongShort = '2';
  p.m_dPositionProfit = 1200;
  p.m_dMargin = 15000;
  EXPECT_EQ(p.ToString(), "持仓:rb1705,总量:5,今仓:2,昨仓:3,多头,1200,占用保证金:15000");
  p.m_nLongShort = '3';
  p.m_dPositionProfit = -350.25;
  p.m_dMargin = 1234567.5;
  // Numbers are written with six significant digits, so 1234567.5 becomes 1.23457e+06. The text is
  // for reading and cannot give back the exact margin.
  EXPECT_EQ(p.ToString(), "持仓:rb1705,总量:5,今仓:2,昨仓:3,空头,-350.25,占用保证金:1.23457e+06");
  p.m_nLongShort = 0;
  // An unknown direction leaves its place empty but keeps both commas.
  EXPECT_EQ(p.ToString(), "持仓:rb1705,总量:5,今仓:2,昨仓:3,,-350.25,占用保证金:1.23457e+06");
  EXPECT_EQ(p.GetLongCode().GetLongCode(), "SHFErb1705");

  CPositionDetail d;
  d.m_strInstrumentId = "rb1705";
  d.m_dVolume = 3;
  EXPECT_EQ(d.ToString(), "持仓明细：rb1705,持仓量:3");
}

}  // namespace
