#include "Venuelink/Primitive/femas/FemasConvert.h"

#include <cstdint>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"

namespace Zelv::Venuelink {

namespace {
// A vendor text up to its terminator, never past the field.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The number of a text's leading decimal digits (after spaces; 0 for none):
// the exact value while it has at most 18 significant digits; a longer run
// is folded (FNV-1a over its digits) into the range from 10^18 up, so exact
// values never collide and a long one can meet only another long one.
std::int64_t LeadingNumber(const std::string& text, bool* hasDigits) {
  constexpr std::int64_t kExactLimit = 1000000000000000000LL;  // 10^18
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t n = 0;
  int significant = 0;
  std::uint64_t hash = 14695981039346656037ULL;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
    if (significant == 0 && text[i] == '0') continue;
    ++significant;
    if (significant <= 18) n = n * 10 + (text[i] - '0');
  }
  if (hasDigits) *hasDigits = any;
  if (significant <= 18) return n;
  return kExactLimit + static_cast<std::int64_t>(hash % static_cast<std::uint64_t>(INT64_MAX - kExactLimit));
}
}  // namespace

CFemasConvert::~CFemasConvert() = default;

std::int64_t CFemasConvert::LocalOrderKey(const std::string& localOrderId) {
  return -1 - LeadingNumber(localOrderId, nullptr);
}

std::int64_t CFemasConvert::OrderKey(const std::string& exchangeOrderId, const std::string& localOrderId) {
  bool digits = false;
  std::int64_t n = LeadingNumber(exchangeOrderId, &digits);
  if (!exchangeOrderId.empty() && exchangeOrderId.find_first_not_of(' ') != std::string::npos)
    return n;
  return LocalOrderKey(localOrderId);
}

void CFemasConvert::Convert(const CUstpFtdcOrderField& s, Dealcore::COrder& d) const {
  d.m_strInstrumentID = Text(s.InstrumentID);
  d.m_dPrice = s.LimitPrice;
  d.m_nOrderPriceType = static_cast<unsigned char>(s.OrderPriceType);
  d.m_nQty = s.Volume;
  d.m_CumQty = s.VolumeTraded;
  d.m_LeavesQty = s.VolumeRemain;
  d.m_nStatus = static_cast<unsigned char>(s.OrderStatus);
  d.m_strConfirmId = Text(s.OrderSysID);
  d.m_strOrigOrdId = Text(s.UserOrderLocalID);
  d.m_nSpecialKey = OrderKey(d.m_strConfirmId, d.m_strOrigOrdId);
  d.m_strExchangeID = Text(s.ExchangeID);
  d.m_nTimeInForce = static_cast<unsigned char>(s.TimeCondition);
  d.m_nVolumeCondition = static_cast<unsigned char>(s.VolumeCondition);
  d.m_nOpenClose = static_cast<unsigned char>(s.OffsetFlag);
  d.m_nSide = static_cast<unsigned char>(s.Direction);
  d.m_nHedgeFlag = static_cast<unsigned char>(s.HedgeFlag);
  d.m_strCreateTime = Text(s.InsertTime);
  d.m_strReportTime = d.m_strCreateTime;
  d.m_strInsertDate = Text(s.TradingDay);
  d.m_strTradingDay = d.m_strInsertDate;
}

void CFemasConvert::Convert(const CUstpFtdcTradeField& s, Dealcore::CTrade& d) const {
  d.m_strOrigOrdId = Text(s.UserOrderLocalID);
  d.m_strInstrumentID = Text(s.InstrumentID);
  d.m_nSide = static_cast<unsigned char>(s.Direction);
  d.m_nOpenClose = static_cast<unsigned char>(s.OffsetFlag);
  d.m_nHedgeFlag = static_cast<unsigned char>(s.HedgeFlag);
  d.m_strTradeID = Text(s.TradeID);
  d.m_nVolume = s.TradeVolume;
  d.m_dPrice = s.TradePrice;
  d.m_strTransactTime = Text(s.TradeTime);
  d.m_strTransactDate = Text(s.TradingDay);
  d.m_strTradingDay = d.m_strTransactDate;
  d.m_strConfirmId = Text(s.OrderSysID);
}

void CFemasConvert::Convert(const CUstpFtdcDepthMarketDataField& s, Dealcore::CDepthMarketData& d) const {
  d.m_strInstrumentID = Text(s.InstrumentID);
  d.m_strExchangeID = kFemasExchange;
  d.m_strTradingDay = Text(s.TradingDay);
  d.m_strUpdateTime = Text(s.UpdateTime);
  d.m_nUpdateMillisec = s.UpdateMillisec;
  d.m_dPrice = s.LastPrice;
  d.m_nVolume = s.Volume;
  d.m_dAmount = s.Turnover;
  d.m_dBidPrice1 = s.BidPrice1;
  d.m_nBidVolume1 = s.BidVolume1;
  d.m_dAskPrice1 = s.AskPrice1;
  d.m_nAskVolume1 = s.AskVolume1;
  d.m_dBidPrice2 = s.BidPrice2;
  d.m_nBidVolume2 = s.BidVolume2;
  d.m_dAskPrice2 = s.AskPrice2;
  d.m_nAskVolume2 = s.AskVolume2;
  d.m_dBidPrice3 = s.BidPrice3;
  d.m_nBidVolume3 = s.BidVolume3;
  d.m_dAskPrice3 = s.AskPrice3;
  d.m_nAskVolume3 = s.AskVolume3;
  d.m_dBidPrice4 = s.BidPrice4;
  d.m_nBidVolume4 = s.BidVolume4;
  d.m_dAskPrice4 = s.AskPrice4;
  d.m_nAskVolume4 = s.AskVolume4;
  d.m_dBidPrice5 = s.BidPrice5;
  d.m_nBidVolume5 = s.BidVolume5;
  d.m_dAskPrice5 = s.AskPrice5;
  d.m_nAskVolume5 = s.AskVolume5;
  d.m_dPreClosePrice = s.PreClosePrice;
  d.m_dPreSettlementPrice = s.PreSettlementPrice;
  d.m_dPreOpenInterest = s.PreOpenInterest;
  d.m_dOpen = s.OpenPrice;
  d.m_dHigh = s.HighestPrice;
  d.m_dLow = s.LowestPrice;
  d.m_dOpenInterest = s.OpenInterest;
  d.m_dUpperLimitPrice = s.UpperLimitPrice;
  d.m_dLowerLimitPrice = s.LowerLimitPrice;
}

void CFemasConvert::Convert(const CUstpFtdcRspInvestorPositionField& s, Dealcore::CPosition& d) const {
  d.m_strInstrumentId = Text(s.InstrumentID);
  d.m_strExchangeId = Text(s.ExchangeID);
  d.m_nLongShort = Zelv::Util::BuySellToLongShort(static_cast<unsigned char>(s.Direction), false);
  d.m_nHedgeFlag = static_cast<unsigned char>(s.HedgeFlag);
  int today = s.Position - s.YdPosition;
  d.m_nTodayPosition = today > 0 ? today : 0;
  d.m_nTotalPosition = s.Position;
  d.m_nYdPosition = s.YdPosition;
  d.m_dPositionCost = s.PositionCost;
  d.m_dMargin = s.UsedMargin;
}

void CFemasConvert::Convert(const CUstpFtdcRspInstrumentField& s, Dealcore::CInstrument& d) const {
  d.m_strSymbol = Text(s.InstrumentID);
  d.m_strExchangeID = Text(s.ExchangeID);
  d.m_strName = Text(s.InstrumentName);
  d.m_strProduct = Text(s.ProductID);
  d.m_dTickSize = s.PriceTick;
  d.m_dFactor = s.VolumeMultiple;
  d.m_strOffering = Text(s.OpenDate);
  d.m_strMaturity = Text(s.ExpireDate);
  d.m_nPutCall = static_cast<unsigned char>(s.OptionsType);
  d.m_dStrike = s.StrikePrice;
  d.m_strUnderlying = Text(s.UnderlyingInstrID);
  d.m_nMarketOrderMax = s.MaxMarketOrderVolume;
  d.m_nMarketOrderMin = s.MinMarketOrderVolume;
  d.m_nLimitOrderMax = s.MaxLimitOrderVolume;
  d.m_nLimitOrderMin = s.MinLimitOrderVolume;
}

void CFemasConvert::Convert(const CUstpFtdcRspInvestorAccountField& s, Dealcore::CTradingAccount& d) const {
  d.m_dFuturesCloseProfit = s.CloseProfit;
  d.m_dUseCommission = s.Fee;
  d.m_dUseMargin = s.Margin;
  d.m_dDeposit = s.Deposit;
  d.m_dFrozenCommission = s.FrozenFee;
  d.m_dFrozenMargin = s.FrozenMargin;
  d.m_dPositionProfit = s.PositionProfit;
  d.m_dPreBalance = s.PreBalance;
  d.m_dStaticEquity = s.PreBalance;
  d.m_dWithdraw = s.Withdraw;
  d.m_dBalance = s.DynamicRights;
  d.m_dDynamicEquity = s.DynamicRights;
  d.m_dAvailable = s.Available;
  d.m_dRisk = s.Risk;
}

}  // namespace Zelv::Venuelink
