#include "Venuelink/Primitive/lts/LtsConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"

namespace Zelv::Venuelink {

namespace {
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
int Code(char c) { return static_cast<unsigned char>(c); }
int Volume(double v) { return std::isfinite(v) ? static_cast<int>(v) : 0; }
}  // namespace

CLtsConvert::~CLtsConvert() = default;

bool CLtsConvert::ReadPrice(const char* text, std::size_t size, double* price) {
  *price = 0;
  std::string s(text, strnlen(text, size));
  const char* begin = s.c_str();
  while (*begin == ' ') ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  while (end && *end == ' ') ++end;
  if (end == begin || (end && *end) || !std::isfinite(v)) return false;
  *price = v;
  return true;
}

bool CLtsConvert::Convert(const CSecurityFtdcInputOrderField& s, Dealcore::COrder& d) const {
  d.m_strInstrumentID = Text(s.InstrumentID);
  d.m_strExchangeID = Text(s.ExchangeID);
  d.m_strOrigOrdId = Text(s.OrderRef);
  bool ok = ReadPrice(s.LimitPrice, sizeof s.LimitPrice, &d.m_dPrice);
  d.m_nOrderPriceType = Code(s.OrderPriceType);
  d.m_nQty = s.VolumeTotalOriginal;
  d.m_nTimeInForce = Code(s.TimeCondition);
  d.m_nVolumeCondition = Code(s.VolumeCondition);
  d.m_nOpenClose = Code(s.CombOffsetFlag[0]);
  d.m_nSide = Code(s.Direction);
  d.m_nHedgeFlag = Code(s.CombHedgeFlag[0]);
  return ok;
}

bool CLtsConvert::Convert(const CSecurityFtdcOrderField& s, Dealcore::COrder& d) const {
  d.m_strInstrumentID = Text(s.InstrumentID);
  bool ok = ReadPrice(s.LimitPrice, sizeof s.LimitPrice, &d.m_dPrice);
  d.m_nOrderPriceType = Code(s.OrderPriceType);
  d.m_nQty = s.VolumeTotalOriginal;
  d.m_CumQty = s.VolumeTraded;
  d.m_LeavesQty = s.VolumeTotal;
  d.m_nStatus = Code(s.OrderStatus);
  d.m_StatusMsg = Text(s.StatusMsg);
  d.m_nSpecialKey = s.BrokerOrderSeq;
  d.m_strConfirmId = Text(s.OrderSysID);
  d.m_strExchangeID = Text(s.ExchangeID);
  d.m_nTimeInForce = Code(s.TimeCondition);
  d.m_nVolumeCondition = Code(s.VolumeCondition);
  d.m_nOpenClose = Code(s.CombOffsetFlag[0]);
  d.m_nSide = Code(s.Direction);
  d.m_nHedgeFlag = Code(s.CombHedgeFlag[0]);
  d.m_strOrigOrdId = Text(s.OrderRef);
  d.m_strCreateTime = Text(s.InsertTime);
  d.m_strReportTime = Text(s.UpdateTime);
  d.m_strInsertDate = Text(s.InsertDate);
  d.m_strTradingDay = Text(s.TradingDay);
  d.m_nSessionId = s.SessionID;
  d.m_nFrontId = s.FrontID;
  d.m_nSubmitStatus = Code(s.OrderSubmitStatus);
  // A market order carries no price text.
  return ok || s.LimitPrice[0] == '\0';
}

bool CLtsConvert::Convert(const CSecurityFtdcTradeField& s, Dealcore::CTrade& d) const {
  d.m_strOrigOrdId = Text(s.OrderRef);
  d.m_strInstrumentID = Text(s.InstrumentID);
  d.m_nSide = Code(s.Direction);
  d.m_nOpenClose = Code(s.OffsetFlag);
  d.m_nHedgeFlag = Code(s.HedgeFlag);
  d.m_strTradeID = Text(s.TradeID);
  d.m_nVolume = s.Volume;
  bool ok = ReadPrice(s.Price, sizeof s.Price, &d.m_dPrice);
  d.m_nTradeType = Code(s.TradeType);
  d.m_strTransactTime = Text(s.TradeTime);
  d.m_strTransactDate = Text(s.TradeDate);
  d.m_strTradingDay = Text(s.TradingDay);
  d.m_strConfirmId = Text(s.OrderSysID);
  return ok;
}

void CLtsConvert::Convert(const CSecurityFtdcDepthMarketDataField& s, Dealcore::CDepthMarketData& d) const {
  d.m_strInstrumentID = Text(s.InstrumentID);
  d.m_strExchangeID = Text(s.ExchangeID);
  d.m_strTradingDay = Text(s.TradingDay);
  d.m_strUpdateTime = Text(s.UpdateTime);
  d.m_nUpdateMillisec = s.UpdateMillisec;
  d.m_dPrice = s.LastPrice;
  d.m_nVolume = Volume(s.Volume);
  d.m_dAmount = s.Turnover;
  d.m_dBidPrice1 = s.BidPrice1;
  d.m_nBidVolume1 = Volume(s.BidVolume1);
  d.m_dAskPrice1 = s.AskPrice1;
  d.m_nAskVolume1 = Volume(s.AskVolume1);
  d.m_dBidPrice2 = s.BidPrice2;
  d.m_nBidVolume2 = Volume(s.BidVolume2);
  d.m_dAskPrice2 = s.AskPrice2;
  d.m_nAskVolume2 = Volume(s.AskVolume2);
  d.m_dBidPrice3 = s.BidPrice3;
  d.m_nBidVolume3 = Volume(s.BidVolume3);
  d.m_dAskPrice3 = s.AskPrice3;
  d.m_nAskVolume3 = Volume(s.AskVolume3);
  d.m_dBidPrice4 = s.BidPrice4;
  d.m_nBidVolume4 = Volume(s.BidVolume4);
  d.m_dAskPrice4 = s.AskPrice4;
  d.m_nAskVolume4 = Volume(s.AskVolume4);
  d.m_dBidPrice5 = s.BidPrice5;
  d.m_nBidVolume5 = Volume(s.BidVolume5);
  d.m_dAskPrice5 = s.AskPrice5;
  d.m_nAskVolume5 = Volume(s.AskVolume5);
  d.m_dAveragePrice = s.AveragePrice;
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

void CLtsConvert::Convert(const CSecurityFtdcInvestorPositionField& s, Dealcore::CPosition& d) const {
  d.m_strInstrumentId = Text(s.InstrumentID);
  d.m_strExchangeId = Text(s.ExchangeID);
  d.m_nLongShort = Code(s.PosiDirection);
  d.m_nHedgeFlag = Code(s.HedgeFlag);
  d.m_nTodayPosition = s.TodayPosition;
  d.m_nYdPosition = s.YdPosition;
  d.m_nTotalPosition = s.TodayPosition + s.YdPosition;
  d.m_nOpenVolume = s.OpenVolume;
  d.m_dOpenAmount = s.OpenAmount;
  d.m_dOpenCost = s.OpenCost;
  d.m_dPositionCost = s.PositionCost;
  d.m_dCloseAmount = s.CloseAmount;
  d.m_dCloseVolume = s.CloseVolume;
  d.m_dCommission = s.Commission;
  d.m_strPositionDate = std::string(1, s.PositionDate);
  if (s.PositionDate == '\0') d.m_strPositionDate.clear();
  d.m_strTradingDay = Text(s.TradingDay);
  d.m_dLastSettlementPrice = s.PreSettlementPrice;
}

void CLtsConvert::Convert(const CSecurityFtdcInstrumentField& s, Dealcore::CInstrument& d) const {
  d.m_strSymbol = Text(s.InstrumentID);
  d.m_strExchangeID = Text(s.ExchangeID);
  d.m_strName = Text(s.InstrumentName);
  d.m_strProduct = Text(s.ProductID);
  // The LTS A-share class '6' is the system's ':'; the others are the same.
  d.m_nType = s.ProductClass == '6' ? ':' : Code(s.ProductClass);
  d.m_dTickSize = s.PriceTick;
  d.m_dFactor = static_cast<double>(s.VolumeMultiple);
  d.m_strOffering = Text(s.OpenDate);
  d.m_strMaturity = Text(s.ExpireDate);
  d.m_nMarketOrderMax = s.MaxMarketOrderVolume;
  d.m_nMarketOrderMin = s.MinMarketOrderVolume;
  d.m_nLimitOrderMax = s.MaxLimitOrderVolume;
  d.m_nLimitOrderMin = s.MinLimitOrderVolume;
}

void CLtsConvert::Convert(const CSecurityFtdcTradingAccountField& s, Dealcore::CTradingAccount& d) const {
  d.m_dUseCommission = s.Commission;
  d.m_dUseMargin = s.CurrMargin;
  d.m_dCredit = s.Credit;
  d.m_dDeposit = s.Deposit;
  d.m_dFrozenCash = s.FrozenCash;
  d.m_dFrozenCommission = s.FrozenCommission;
  d.m_dFrozenMargin = s.FrozenMargin;
  d.m_dInterest = s.Interest;
  d.m_dInterestBase = s.InterestBase;
  d.m_dMortgage = s.Mortgage;
  d.m_dPreBalance = s.PreBalance;
  d.m_dStaticEquity = s.PreBalance;
  d.m_dPreCredit = s.PreCredit;
  d.m_dPreMortgage = s.PreMortgage;
  d.m_dWithdraw = s.Withdraw;
  d.m_dWithdrawQuota = s.WithdrawQuota;
  d.m_dBalance = s.Balance;
  d.m_dDynamicEquity = s.Balance;
  d.m_dAvailable = s.Available;
}

}  // namespace Zelv::Venuelink
