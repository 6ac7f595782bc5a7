/*
 * Copies CTP records field by field into the program's own data types. Fixed-size texts go through
 * CtpText and one-character codes through CtpCode, while numbers are taken as they are; large
 * records use shared copy helpers first and add the price here. The converters keep no state and
 * check nothing, so a target member that has no CTP field keeps what the caller had in it.
 */
#include "Venuelink/Primitive/ctp/CtpConvert.h"

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/CommissionMarginRate.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/Primitive/VendorFields.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

CCtpConvert::~CCtpConvert() = default;

// Reads the digits at the start of a fixed-size text and stops at the first other character or at
// size, so the text needs no closing zero. "09:30:00" gives 9, and a text without a leading digit
// gives 0.
int CCtpConvert::LeadingNumber(const char* text, std::size_t size) {
  int n = 0;
  for (std::size_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Tested before the multiplication: n is at most 100000000 there, so the result is at most
    // 1000000009 and fits a 32-bit int. "123456789012" stops after nine digits and gives
    // 123456789.
    if (n > 100000000) break;  // a run of digits cannot overflow
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

void CCtpConvert::Convert(const CThostFtdcOrderField& s, COrder& d) const {
  CopyOrderFields(s, d);
  // The shared copy leaves the price to its caller, so it is set here from the limit price.
  d.m_dPrice = s.LimitPrice;
}

void CCtpConvert::Convert(const CThostFtdcInputOrderField& s, COrder& d) const {
  CopyOrderInputFields(s, d);
  d.m_dPrice = s.LimitPrice;
}

void CCtpConvert::Convert(const CThostFtdcTradeField& s, CTrade& d) const {
  CopyTradeFields(s, d);
  // A trade carries the price it was filled at, not the limit of its order.
  d.m_dPrice = s.Price;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentField& s, CInstrument& d) const {
  // The option members (underlying, strike, put or call) are not carried.
  CopyInstrumentFields(s, d);
}

void CCtpConvert::Convert(const CThostFtdcInvestorPositionField& s, CPosition& d) const {
  CopyPositionFields(s, d);
}

void CCtpConvert::Convert(const CThostFtdcInvestorPositionDetailField& s, CPositionDetail& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  // The record tells how the lot was opened, as buy or sell; the target wants the side held, so a
  // bought lot becomes long and a sold one short.
  d.m_nLongShort = Util::BuySellToLongShort(CtpCode(s.Direction));
  d.m_strTransactDate = CtpText(s.OpenDate);
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_strTradeID = CtpText(s.TradeID);
  d.m_dOpenPrice = s.OpenPrice;
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_dVolume = s.Volume;
  // The one CTP volume fills both members, so they agree right after the conversion.
  d.m_nOpenVolume = s.Volume;
  // Worked out here instead of copied: 3 lots at 4000 give 12000. The contract multiplier is not
  // part of it.
  d.m_dOpenAmount = s.Volume * s.OpenPrice;
  d.m_nCloseVolume = s.CloseVolume;
  d.m_dCloseAmount = s.CloseAmount;
  d.m_dMargin = s.Margin;
  d.m_dLastSettlementPrice = s.LastSettlementPrice;
  d.m_dCloseProfitByDate = s.CloseProfitByDate;
  d.m_dCloseProfitByTrade = s.CloseProfitByTrade;
  d.m_dPositionProfitByDate = s.PositionProfitByDate;
  d.m_dPositionProfitByTrade = s.PositionProfitByTrade;
}

void CCtpConvert::Convert(const CThostFtdcTradingAccountField& s, CTradingAccount& d) const {
  CopyAccountFields(s, d);
}

void CCtpConvert::Convert(const CThostFtdcDepthMarketDataField& s, CDepthMarketData& d) const {
  CopyQuoteFields(s, d);
  // Taken over as CTP sends it, without dividing by a contract multiplier.
  d.m_dAvePrice = s.AveragePrice;
}

void CCtpConvert::Convert(const CThostFtdcSettlementInfoField& s, CSettlementInfo& d) const {
  d.m_nSequence = s.SequenceNo;
  d.m_strTradingDay = CtpText(s.TradingDay);
  // The text is assigned, not appended. CTP sends a long settlement in several records, so a
  // caller that wants the whole has to join them by m_nSequence.
  d.m_strContent = CtpText(s.Content);
  d.m_nSettleId = s.SettlementID;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentStatusField& s, CExchangeStatus& d) const {
  d.m_strExchangeId = CtpText(s.ExchangeID);
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nStatus = CtpCode(s.InstrumentStatus);
  // CTP writes this time with colons, so only the hour is kept: "21:00:00" gives 21.
  d.m_nEnterTime = LeadingNumber(s.EnterTime, sizeof s.EnterTime);
  d.m_nEnterReason = CtpCode(s.EnterReason);
}

void CCtpConvert::Convert(const CThostFtdcQueryMaxOrderVolumeField& s, CTradingMaxVolume& d) const {
  d.m_strBrokerID = CtpText(s.BrokerID);
  d.m_strInvestorID = CtpText(s.InvestorID);
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  // The direction stays a buy or sell code here; it is not turned into long or short as for
  // position details.
  d.m_nSide = CtpCode(s.Direction);
  d.m_nOpenClose = CtpCode(s.OffsetFlag);
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_nMaxVolume = s.MaxVolume;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentMarginRateField& s, CMarginRate& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  // The long and short sides have their own ratios, by money and by volume; the four must not be
  // crossed, since margin depends on the side held.
  d.m_dLongMarginRatioByMoney = s.LongMarginRatioByMoney;
  d.m_dLongMarginRatioByVolume = s.LongMarginRatioByVolume;
  d.m_dShortMarginRatioByMoney = s.ShortMarginRatioByMoney;
  d.m_dShortMarginRatioByVolume = s.ShortMarginRatioByVolume;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentCommissionRateField& s, CCommissionRate& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  // The CTP record has one rate each for open, close and close today, with no direction. They go
  // into the buy members only, and nothing else in the target is touched.
  d.m_dBuyOpenRatioByMoney = s.OpenRatioByMoney;
  d.m_dBuyOpenRatioByVolume = s.OpenRatioByVolume;
  d.m_dBuyCloseRatioByMoney = s.CloseRatioByMoney;
  d.m_dBuyCloseRatioByVolume = s.CloseRatioByVolume;
  d.m_dBuyCloseTodayRatioByMoney = s.CloseTodayRatioByMoney;
  d.m_dBuyCloseTodayRatioByVolume = s.CloseTodayRatioByVolume;
}

void CCtpConvert::Convert(const CThostFtdcBrokerTradingParamsField& s, CTradingParam& d) const {
  // The record does not say which connection it came from, so the provider id is left for the
  // writer to fill in, as WriteTradingParams does.
  d.m_strBrokerID = CtpText(s.BrokerID);
  d.m_strInvestorID = CtpText(s.InvestorID);
  d.m_nMarginPriceType = CtpCode(s.MarginPriceType);
  d.m_nAlgorithm = CtpCode(s.Algorithm);
  d.m_strCurrencyID = CtpText(s.CurrencyID);
}

}  // namespace Zelv::Venuelink
