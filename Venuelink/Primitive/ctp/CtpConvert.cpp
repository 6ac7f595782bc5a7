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

namespace Zelv::Venuelink {

using namespace Dealcore;

CCtpConvert::~CCtpConvert() = default;

int CCtpConvert::LeadingNumber(const char* text, std::size_t size) {
  int n = 0;
  for (std::size_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (n > 100000000) break;  // a run of digits cannot overflow
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

void CCtpConvert::Convert(const CThostFtdcOrderField& s, COrder& d) const {
  d.m_strInstrumentID = CtpText(s.InstrumentID);
  d.m_dPrice = s.LimitPrice;
  d.m_nOrderPriceType = CtpCode(s.OrderPriceType);
  d.m_nQty = s.VolumeTotalOriginal;
  d.m_CumQty = s.VolumeTraded;
  d.m_LeavesQty = s.VolumeTotal;
  d.m_nStatus = CtpCode(s.OrderStatus);
  d.m_StatusMsg = CtpText(s.StatusMsg);
  d.m_nSpecialKey = s.BrokerOrderSeq;
  d.m_strConfirmId = CtpText(s.OrderSysID);
  d.m_strExchangeID = CtpText(s.ExchangeID);
  d.m_nTimeInForce = CtpCode(s.TimeCondition);
  d.m_nVolumeCondition = CtpCode(s.VolumeCondition);
  d.m_nOpenClose = CtpCode(s.CombOffsetFlag[0]);
  d.m_nSide = CtpCode(s.Direction);
  d.m_nHedgeFlag = CtpCode(s.CombHedgeFlag[0]);
  d.m_strOrigOrdId = CtpText(s.OrderRef);
  d.m_strCreateTime = CtpText(s.InsertTime);
  d.m_strInsertDate = CtpText(s.InsertDate);
  d.m_strReportTime = CtpText(s.UpdateTime);
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_nSessionId = s.SessionID;
  d.m_nFrontId = s.FrontID;
  d.m_nSubmitStatus = CtpCode(s.OrderSubmitStatus);
}

void CCtpConvert::Convert(const CThostFtdcInputOrderField& s, COrder& d) const {
  d.m_strInstrumentID = CtpText(s.InstrumentID);
  d.m_dPrice = s.LimitPrice;
  d.m_nOrderPriceType = CtpCode(s.OrderPriceType);
  d.m_nQty = s.VolumeTotalOriginal;
  d.m_nTimeInForce = CtpCode(s.TimeCondition);
  d.m_nVolumeCondition = CtpCode(s.VolumeCondition);
  d.m_nOpenClose = CtpCode(s.CombOffsetFlag[0]);
  d.m_nSide = CtpCode(s.Direction);
  d.m_nHedgeFlag = CtpCode(s.CombHedgeFlag[0]);
  d.m_strOrigOrdId = CtpText(s.OrderRef);
}

void CCtpConvert::Convert(const CThostFtdcTradeField& s, CTrade& d) const {
  d.m_strOrigOrdId = CtpText(s.OrderRef);
  d.m_strInstrumentID = CtpText(s.InstrumentID);
  d.m_nSide = CtpCode(s.Direction);
  d.m_nOpenClose = CtpCode(s.OffsetFlag);
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_strTradeID = CtpText(s.TradeID);
  d.m_nVolume = s.Volume;
  d.m_dPrice = s.Price;
  d.m_nTradeType = CtpCode(s.TradeType);
  d.m_strTransactDate = CtpText(s.TradeDate);
  d.m_strTransactTime = CtpText(s.TradeTime);
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_strConfirmId = CtpText(s.OrderSysID);
}

void CCtpConvert::Convert(const CThostFtdcInstrumentField& s, CInstrument& d) const {
  d.m_strSymbol = CtpText(s.InstrumentID);
  d.m_strExchangeID = CtpText(s.ExchangeID);
  d.m_strName = CtpText(s.InstrumentName);
  d.m_strProduct = CtpText(s.ProductID);
  d.m_nType = CtpCode(s.ProductClass);
  d.m_dTickSize = s.PriceTick;
  d.m_dFactor = static_cast<double>(s.VolumeMultiple);
  d.m_strOffering = CtpText(s.OpenDate);
  d.m_strMaturity = CtpText(s.ExpireDate);
  d.m_nMarketOrderMax = s.MaxMarketOrderVolume;
  d.m_nMarketOrderMin = s.MinMarketOrderVolume;
  d.m_nLimitOrderMax = s.MaxLimitOrderVolume;
  d.m_nLimitOrderMin = s.MinLimitOrderVolume;
}

void CCtpConvert::Convert(const CThostFtdcInvestorPositionField& s, CPosition& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nLongShort = CtpCode(s.PosiDirection);
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_nTodayPosition = s.TodayPosition;
  d.m_nYdPosition = s.YdPosition;
  d.m_nTotalPosition = s.Position;
  d.m_nOpenVolume = s.OpenVolume;
  d.m_dOpenAmount = s.OpenAmount;
  d.m_dOpenCost = s.OpenCost;
  d.m_dPositionCost = s.PositionCost;
  d.m_dCloseProfit = s.CloseProfit;
  d.m_dCloseAmount = s.CloseAmount;
  d.m_dCloseVolume = s.CloseVolume;
  d.m_dMargin = s.UseMargin;
  d.m_dPositionProfit = s.PositionProfit;
  d.m_dCommission = s.Commission;
  d.m_strPositionDate = s.PositionDate ? std::string(1, s.PositionDate) : std::string();
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_dLastSettlementPrice = s.PreSettlementPrice;
}

void CCtpConvert::Convert(const CThostFtdcInvestorPositionDetailField& s, CPositionDetail& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nLongShort = Util::BuySellToLongShort(CtpCode(s.Direction));
  d.m_strTransactDate = CtpText(s.OpenDate);
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_strTradeID = CtpText(s.TradeID);
  d.m_dOpenPrice = s.OpenPrice;
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_dVolume = s.Volume;
  d.m_nOpenVolume = s.Volume;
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
  d.m_dFuturesCloseProfit = s.CloseProfit;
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
  d.m_dPositionProfit = s.PositionProfit;
  d.m_dPreBalance = s.PreBalance;
  d.m_dPreCredit = s.PreCredit;
  d.m_dPreMortgage = s.PreMortgage;
  d.m_dWithdraw = s.Withdraw;
  d.m_dWithdrawQuota = s.WithdrawQuota;
  d.m_dBalance = s.Balance;
  d.m_dStaticEquity = s.PreBalance;
  d.m_dDynamicEquity = s.Balance;
  d.m_dAvailable = s.Available;
}

void CCtpConvert::Convert(const CThostFtdcDepthMarketDataField& s, CDepthMarketData& d) const {
  d.m_strInstrumentID = CtpText(s.InstrumentID);
  d.m_strExchangeID = CtpText(s.ExchangeID);
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_strUpdateTime = CtpText(s.UpdateTime);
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
  d.m_dAveragePrice = s.AveragePrice;
  d.m_dAvePrice = s.AveragePrice;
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

void CCtpConvert::Convert(const CThostFtdcSettlementInfoField& s, CSettlementInfo& d) const {
  d.m_nSequence = s.SequenceNo;
  d.m_strTradingDay = CtpText(s.TradingDay);
  d.m_strContent = CtpText(s.Content);
  d.m_nSettleId = s.SettlementID;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentStatusField& s, CExchangeStatus& d) const {
  d.m_strExchangeId = CtpText(s.ExchangeID);
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nStatus = CtpCode(s.InstrumentStatus);
  d.m_nEnterTime = LeadingNumber(s.EnterTime, sizeof s.EnterTime);
  d.m_nEnterReason = CtpCode(s.EnterReason);
}

void CCtpConvert::Convert(const CThostFtdcQueryMaxOrderVolumeField& s, CTradingMaxVolume& d) const {
  d.m_strBrokerID = CtpText(s.BrokerID);
  d.m_strInvestorID = CtpText(s.InvestorID);
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nSide = CtpCode(s.Direction);
  d.m_nOpenClose = CtpCode(s.OffsetFlag);
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_nMaxVolume = s.MaxVolume;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentMarginRateField& s, CMarginRate& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_nHedgeFlag = CtpCode(s.HedgeFlag);
  d.m_dLongMarginRatioByMoney = s.LongMarginRatioByMoney;
  d.m_dLongMarginRatioByVolume = s.LongMarginRatioByVolume;
  d.m_dShortMarginRatioByMoney = s.ShortMarginRatioByMoney;
  d.m_dShortMarginRatioByVolume = s.ShortMarginRatioByVolume;
}

void CCtpConvert::Convert(const CThostFtdcInstrumentCommissionRateField& s, CCommissionRate& d) const {
  d.m_strInstrumentId = CtpText(s.InstrumentID);
  d.m_dBuyOpenRatioByMoney = s.OpenRatioByMoney;
  d.m_dBuyOpenRatioByVolume = s.OpenRatioByVolume;
  d.m_dBuyCloseRatioByMoney = s.CloseRatioByMoney;
  d.m_dBuyCloseRatioByVolume = s.CloseRatioByVolume;
  d.m_dBuyCloseTodayRatioByMoney = s.CloseTodayRatioByMoney;
  d.m_dBuyCloseTodayRatioByVolume = s.CloseTodayRatioByVolume;
}

void CCtpConvert::Convert(const CThostFtdcBrokerTradingParamsField& s, CTradingParam& d) const {
  d.m_strBrokerID = CtpText(s.BrokerID);
  d.m_strInvestorID = CtpText(s.InvestorID);
  d.m_nMarginPriceType = CtpCode(s.MarginPriceType);
  d.m_nAlgorithm = CtpCode(s.Algorithm);
  d.m_strCurrencyID = CtpText(s.CurrencyID);
}

}  // namespace Zelv::Venuelink
