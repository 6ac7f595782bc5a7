// The brokers' converters share one field table per record kind: the same
// order and the same quote, written in the CTP, Femas and LTS records, give
// the same system record, and each broker keeps its own rules (Femas keys
// orders by the exchange's id, names the exchange and derives its dates;
// LTS reads prices from text and volumes from doubles; CTP carries its
// average price twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Venuelink/Primitive/ctp/CtpConvert.h"
#include "Venuelink/Primitive/femas/FemasConvert.h"
#include "Venuelink/Primitive/lts/LtsConvert.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::COrder;
using namespace Zelv::Venuelink;

namespace {

// Taking the array by reference lets the compiler deduce N, so the copy is bounded by the field's
// real size, and passing a plain pointer does not compile. Text that is too long is cut to N - 1
// characters: "CFFEX" in a char[4] would become "CFF". Bytes after the terminator keep their old
// values.
template <std::size_t N>
void Put(char (&dst)[N], const char* text) {
  const std::size_t n = std::min(std::strlen(text), N - 1);
  std::memcpy(dst, text, n);
  dst[n] = '\0';
}

// The order every broker's record holds: 7 of 10 lots traded at 4012.5.
template <class Rec>
void FillOrderCommon(Rec& r) {
  // Only fields that all three records name and type alike are set here; each test adds the order
  // reference, offset and hedge flags, price and remaining volumes itself.
  Put(r.InstrumentID, "IF2412");
  Put(r.ExchangeID, "CFFEX");
  // The leading spaces matter: the text id must keep them, while Femas must still read the number
  // 17 from the same field.
  Put(r.OrderSysID, "  17");
  r.OrderPriceType = '2';
  r.Direction = '1';
  r.TimeCondition = '3';
  r.VolumeCondition = '1';
  r.OrderStatus = '1';
  r.VolumeTraded = 7;
  Put(r.TradingDay, "20241216");
  Put(r.InsertTime, "09:31:02");
}

// The checks are EXPECT, not ASSERT, so one wrong field does not hide the others, and the trace
// adds the broker's name to each failure.
void ExpectSharedOrder(const char* broker, const COrder& o) {
  SCOPED_TRACE(broker);
  EXPECT_EQ("IF2412", o.m_strInstrumentID);
  EXPECT_EQ("CFFEX", o.m_strExchangeID);
  EXPECT_EQ("  17", o.m_strConfirmId);
  // Comes from OrderRef in CTP and LTS, but from UserOrderLocalID in Femas.
  EXPECT_EQ("42", o.m_strOrigOrdId);
  // Codes are compared as characters, so a converter must carry '2' over unchanged and not turn it
  // into the number 2.
  EXPECT_EQ('2', o.m_nOrderPriceType);
  EXPECT_EQ('1', o.m_nSide);
  EXPECT_EQ('3', o.m_nOpenClose);
  EXPECT_EQ('1', o.m_nHedgeFlag);
  EXPECT_EQ('3', o.m_nTimeInForce);
  EXPECT_EQ('1', o.m_nVolumeCondition);
  EXPECT_EQ('1', o.m_nStatus);
  EXPECT_EQ(10, o.m_nQty);
  EXPECT_EQ(7, o.m_CumQty);
  // The quantities 10, 7 and 3 all differ, so a converter that swaps two of them fails.
  EXPECT_EQ(3, o.m_LeavesQty);
  EXPECT_DOUBLE_EQ(4012.5, o.m_dPrice);
  EXPECT_EQ("09:31:02", o.m_strCreateTime);
  EXPECT_EQ("20241216", o.m_strTradingDay);
}

TEST(BrokerConvert, OneOrderInEveryBrokersRecordGivesTheSameOrder) {
  // The braces zero the whole record, so fields the test leaves unset are empty or 0 instead of
  // random.
  CThostFtdcOrderField ctp{};
  FillOrderCommon(ctp);
  Put(ctp.OrderRef, "42");
  Put(ctp.CombOffsetFlag, "3");
  Put(ctp.CombHedgeFlag, "1");
  ctp.VolumeTotalOriginal = 10;
  ctp.VolumeTotal = 3;
  ctp.LimitPrice = 4012.5;
  ctp.BrokerOrderSeq = 901;
  // One day before the trading day, so reading the wrong date field shows up; UpdateTime likewise
  // differs from InsertTime.
  Put(ctp.InsertDate, "20241215");
  Put(ctp.UpdateTime, "09:31:05");
  COrder fromCtp;
  CCtpConvert().Convert(ctp, fromCtp);
  ExpectSharedOrder("CTP", fromCtp);
  EXPECT_EQ(901, fromCtp.m_nSpecialKey);
  EXPECT_EQ("20241215", fromCtp.m_strInsertDate);
  EXPECT_EQ("09:31:05", fromCtp.m_strReportTime);

  CUstpFtdcOrderField femas{};
  FillOrderCommon(femas);
  Put(femas.UserOrderLocalID, "42");
  // A single character here, where CTP and LTS hold a string.
  femas.OffsetFlag = '3';
  femas.HedgeFlag = '1';
  femas.Volume = 10;
  femas.VolumeRemain = 3;
  femas.LimitPrice = 4012.5;
  COrder fromFemas;
  CFemasConvert().Convert(femas, fromFemas);
  ExpectSharedOrder("Femas", fromFemas);
  // Keyed by the exchange's order id; its dates are the trading day, its
  // report time the insert time.
  EXPECT_EQ(17, fromFemas.m_nSpecialKey);
  EXPECT_EQ("20241216", fromFemas.m_strInsertDate);
  EXPECT_EQ("09:31:02", fromFemas.m_strReportTime);

  CSecurityFtdcOrderField lts{};
  FillOrderCommon(lts);
  Put(lts.OrderRef, "42");
  Put(lts.CombOffsetFlag, "3");
  Put(lts.CombHedgeFlag, "1");
  lts.VolumeTotalOriginal = 10;
  lts.VolumeTotal = 3;
  Put(lts.LimitPrice, "4012.50");
  COrder fromLts;
  EXPECT_TRUE(CLtsConvert().Convert(lts, fromLts));
  ExpectSharedOrder("LTS", fromLts);
  // The comma makes the text an invalid number. Convert must report false and not accept the
  // leading 4012.
  Put(lts.LimitPrice, "4012,5");
  COrder badPrice;
  EXPECT_FALSE(CLtsConvert().Convert(lts, badPrice));
  EXPECT_EQ(0, badPrice.m_dPrice);
  // A bad price does not stop the rest of the record from being converted.
  EXPECT_EQ(3, badPrice.m_LeavesQty);
}

// Volume is a separate type parameter because the LTS test passes 9.0 and the others pass 9.
template <class Rec, class Volume>
void FillQuote(Rec& r, Volume level5Bid) {
  Put(r.InstrumentID, "IF2412");
  Put(r.TradingDay, "20241216");
  Put(r.UpdateTime, "10:00:01");
  r.UpdateMillisec = 500;
  r.LastPrice = 4010;
  r.Volume = 1200;
  r.BidPrice5 = 4008.2;
  r.BidVolume5 = level5Bid;
  r.AskPrice1 = 4010.4;
  r.AskVolume1 = 6;
  r.UpperLimitPrice = 4400;
  r.PreSettlementPrice = 4000;
}

// The level is an int for every broker, so the 9.0 from LTS must arrive as 9.
void ExpectSharedQuote(const char* broker, const CDepthMarketData& q, int level5Bid) {
  SCOPED_TRACE(broker);
  EXPECT_EQ("IF2412", q.m_strInstrumentID);
  EXPECT_EQ("20241216", q.m_strTradingDay);
  EXPECT_EQ("10:00:01", q.m_strUpdateTime);
  EXPECT_EQ(500, q.m_nUpdateMillisec);
  EXPECT_DOUBLE_EQ(4010, q.m_dPrice);
  EXPECT_EQ(1200, q.m_nVolume);
  EXPECT_DOUBLE_EQ(4008.2, q.m_dBidPrice5);
  EXPECT_EQ(level5Bid, q.m_nBidVolume5);
  EXPECT_DOUBLE_EQ(4010.4, q.m_dAskPrice1);
  EXPECT_EQ(6, q.m_nAskVolume1);
  EXPECT_DOUBLE_EQ(4400, q.m_dUpperLimitPrice);
  EXPECT_DOUBLE_EQ(4000, q.m_dPreSettlementPrice);
}

TEST(BrokerConvert, OneQuoteInEveryBrokersRecordGivesTheSameQuote) {
  CThostFtdcDepthMarketDataField ctp{};
  FillQuote(ctp, 9);
  // Set outside FillQuote because the Femas quote takes its exchange from kFemasExchange.
  Put(ctp.ExchangeID, "CFFEX");
  ctp.AveragePrice = 4009.5;
  CDepthMarketData fromCtp;
  CCtpConvert().Convert(ctp, fromCtp);
  ExpectSharedQuote("CTP", fromCtp, 9);
  EXPECT_EQ("CFFEX", fromCtp.m_strExchangeID);
  EXPECT_DOUBLE_EQ(4009.5, fromCtp.m_dAveragePrice);
  EXPECT_DOUBLE_EQ(4009.5, fromCtp.m_dAvePrice);

  CUstpFtdcDepthMarketDataField femas{};
  FillQuote(femas, 9);
  CDepthMarketData fromFemas;
  CFemasConvert().Convert(femas, fromFemas);
  ExpectSharedQuote("Femas", fromFemas, 9);
  EXPECT_EQ(kFemasExchange, fromFemas.m_strExchangeID);

  // LTS volumes come as doubles; one that is not finite is 0.
  CSecurityFtdcDepthMarketDataField lts{};
  FillQuote(lts, 9.0);
  Put(lts.ExchangeID, "SSE");
  CDepthMarketData fromLts;
  CLtsConvert().Convert(lts, fromLts);
  ExpectSharedQuote("LTS", fromLts, 9);
  EXPECT_EQ("SSE", fromLts.m_strExchangeID);
  // Casting NaN to an integer is undefined in C++, so the converter has to test the value before
  // the cast.
  lts.BidVolume5 = std::nan("");
  CDepthMarketData notFinite;
  CLtsConvert().Convert(lts, notFinite);
  EXPECT_EQ(0, notFinite.m_nBidVolume5);
}

}  // namespace
