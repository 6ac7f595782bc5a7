// The broker's records to CTP records and back.
#pragma once
#include "ctp/CtpRecords.h"
#include "simbroker/SessionFront.h"
#include "simbroker/Types.h"

namespace ctpapi {

using simbroker::Get;
using simbroker::Put;

// The CTP fronts' manners: a silent rule silences the session answers too,
// every echoed record is overwritten after its callback, and subscribed ids
// are read up to 31 characters (callers pass 32-byte buffers).
constexpr simbroker::FrontStyle kStyle{true, true, 31};

inline CThostFtdcRspUserLoginField ToCtp(const simbroker::LoginResult& r) {
  CThostFtdcRspUserLoginField f{};
  Put(f.TradingDay, r.tradingDay);
  Put(f.LoginTime, r.loginTime);
  Put(f.BrokerID, r.brokerId);
  Put(f.UserID, r.userId);
  Put(f.SystemName, r.systemName);
  f.FrontID = r.frontId;
  f.SessionID = r.sessionId;
  Put(f.MaxOrderRef, r.maxOrderRef);
  Put(f.SHFETime, r.shfeTime);
  Put(f.DCETime, r.dceTime);
  Put(f.CZCETime, r.czceTime);
  Put(f.FFEXTime, r.ffexTime);
  Put(f.INETime, r.ineTime);
  return f;
}

inline CThostFtdcInstrumentField ToCtp(const simbroker::Instrument& i) {
  CThostFtdcInstrumentField f{};
  Put(f.InstrumentID, i.id);
  Put(f.ExchangeID, i.exchange);
  Put(f.InstrumentName, i.name);
  Put(f.ExchangeInstID, i.exchangeInstId);
  Put(f.ProductID, i.product);
  f.ProductClass = i.productClass;
  f.DeliveryYear = i.deliveryYear;
  f.DeliveryMonth = i.deliveryMonth;
  f.MaxMarketOrderVolume = i.maxMarketVolume;
  f.MinMarketOrderVolume = i.minMarketVolume;
  f.MaxLimitOrderVolume = i.maxLimitVolume;
  f.MinLimitOrderVolume = i.minLimitVolume;
  f.VolumeMultiple = i.multiple;
  f.PriceTick = i.tick;
  Put(f.CreateDate, i.createDate);
  Put(f.OpenDate, i.openDate);
  Put(f.ExpireDate, i.expireDate);
  Put(f.StartDelivDate, i.startDelivDate);
  Put(f.EndDelivDate, i.endDelivDate);
  f.InstLifePhase = i.lifePhase;
  f.IsTrading = i.isTrading ? 1 : 0;
  f.PositionType = i.positionType;
  f.PositionDateType = i.positionDateType;
  f.LongMarginRatio = i.longMarginRatio;
  f.ShortMarginRatio = i.shortMarginRatio;
  f.MaxMarginSideAlgorithm = '1';
  Put(f.UnderlyingInstrID, i.underlying);
  f.StrikePrice = i.strike;
  f.OptionsType = i.optionsType;
  f.UnderlyingMultiple = 1;
  f.CombinationType = '0';
  return f;
}

inline CThostFtdcExchangeField ToCtp(const simbroker::Exchange& e) {
  CThostFtdcExchangeField f{};
  Put(f.ExchangeID, e.id);
  Put(f.ExchangeName, e.name);
  f.ExchangeProperty = e.property;
  return f;
}

inline CThostFtdcOrderField ToCtp(const simbroker::Order& o) {
  CThostFtdcOrderField f{};
  Put(f.BrokerID, o.brokerId);
  Put(f.InvestorID, o.investorId);
  Put(f.InstrumentID, o.instrument);
  Put(f.OrderRef, o.orderRef);
  Put(f.UserID, o.userId);
  f.OrderPriceType = o.priceType;
  f.Direction = o.direction;
  f.CombOffsetFlag[0] = o.offset;
  f.CombHedgeFlag[0] = o.hedge;
  f.LimitPrice = o.limitPrice;
  f.VolumeTotalOriginal = o.volumeTotalOriginal;
  f.TimeCondition = o.timeCondition;
  Put(f.GTDDate, o.gtdDate);
  f.VolumeCondition = o.volumeCondition;
  f.MinVolume = o.minVolume;
  f.ContingentCondition = o.contingentCondition;
  f.StopPrice = o.stopPrice;
  f.ForceCloseReason = o.forceCloseReason;
  f.IsAutoSuspend = o.isAutoSuspend;
  Put(f.BusinessUnit, o.businessUnit);
  f.RequestID = o.requestId;
  Put(f.OrderLocalID, o.orderLocalId);
  Put(f.ExchangeID, o.exchange);
  Put(f.ParticipantID, o.participantId);
  Put(f.ClientID, o.clientId);
  Put(f.ExchangeInstID, o.exchangeInstId);
  Put(f.TraderID, o.traderId);
  f.InstallID = o.installId;
  f.OrderSubmitStatus = o.submitStatus;
  f.NotifySequence = o.notifySequence;
  Put(f.TradingDay, o.tradingDay);
  f.SettlementID = o.settlementId;
  Put(f.OrderSysID, o.orderSysId);
  f.OrderSource = o.orderSource;
  f.OrderStatus = o.status;
  f.OrderType = o.orderType;
  f.VolumeTraded = o.volumeTraded;
  f.VolumeTotal = o.volumeTotal;
  Put(f.InsertDate, o.insertDate);
  Put(f.InsertTime, o.insertTime);
  Put(f.ActiveTime, o.activeTime);
  Put(f.SuspendTime, o.suspendTime);
  Put(f.UpdateTime, o.updateTime);
  Put(f.CancelTime, o.cancelTime);
  Put(f.ActiveTraderID, o.activeTraderId);
  Put(f.ClearingPartID, o.clearingPartId);
  f.SequenceNo = o.sequenceNo;
  f.FrontID = o.frontId;
  f.SessionID = o.sessionId;
  Put(f.UserProductInfo, o.userProductInfo);
  Put(f.StatusMsg, o.statusMsg);
  f.UserForceClose = o.userForceClose;
  Put(f.ActiveUserID, o.activeUserId);
  f.BrokerOrderSeq = o.brokerOrderSeq;
  Put(f.RelativeOrderSysID, o.relativeOrderSysId);
  f.ZCETotalTradedVolume = o.zceTotalTradedVolume;
  f.IsSwapOrder = o.isSwapOrder;
  return f;
}

inline CThostFtdcTradeField ToCtp(const simbroker::Trade& t) {
  CThostFtdcTradeField f{};
  Put(f.BrokerID, t.brokerId);
  Put(f.InvestorID, t.investorId);
  Put(f.InstrumentID, t.instrument);
  Put(f.OrderRef, t.orderRef);
  Put(f.UserID, t.userId);
  Put(f.ExchangeID, t.exchange);
  Put(f.TradeID, t.tradeId);
  f.Direction = t.direction;
  Put(f.OrderSysID, t.orderSysId);
  Put(f.ParticipantID, t.participantId);
  Put(f.ClientID, t.clientId);
  f.TradingRole = t.tradingRole;
  Put(f.ExchangeInstID, t.exchangeInstId);
  f.OffsetFlag = t.offset;
  f.HedgeFlag = t.hedge;
  f.Price = t.price;
  f.Volume = t.volume;
  Put(f.TradeDate, t.tradeDate);
  Put(f.TradeTime, t.tradeTime);
  f.TradeType = t.tradeType;
  f.PriceSource = t.priceSource;
  Put(f.TraderID, t.traderId);
  Put(f.OrderLocalID, t.orderLocalId);
  Put(f.ClearingPartID, t.clearingPartId);
  Put(f.BusinessUnit, t.businessUnit);
  f.SequenceNo = t.sequenceNo;
  Put(f.TradingDay, t.tradingDay);
  f.SettlementID = t.settlementId;
  f.BrokerOrderSeq = t.brokerOrderSeq;
  f.TradeSource = t.tradeSource;
  return f;
}

inline CThostFtdcInvestorPositionField ToCtp(const simbroker::Position& p, const std::string& broker,
                                             const std::string& investor) {
  CThostFtdcInvestorPositionField f{};
  Put(f.InstrumentID, p.instrument);
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  f.PosiDirection = p.posiDirection;
  f.HedgeFlag = p.hedge;
  f.PositionDate = p.positionDate;
  f.YdPosition = p.ydPosition;
  f.Position = p.position;
  f.LongFrozen = p.longFrozen;
  f.ShortFrozen = p.shortFrozen;
  f.OpenVolume = p.openVolume;
  f.CloseVolume = p.closeVolume;
  f.OpenAmount = p.openAmount;
  f.CloseAmount = p.closeAmount;
  f.PositionCost = p.positionCost;
  f.PreMargin = p.preMargin;
  f.UseMargin = p.useMargin;
  f.FrozenMargin = p.frozenMargin;
  f.FrozenCommission = p.frozenCommission;
  f.Commission = p.commission;
  f.CloseProfit = p.closeProfit;
  f.PositionProfit = p.positionProfit;
  f.PreSettlementPrice = p.preSettlement;
  f.SettlementPrice = p.settlement;
  Put(f.TradingDay, p.tradingDay);
  f.SettlementID = 1;
  f.OpenCost = p.openCost;
  f.ExchangeMargin = p.useMargin;
  f.CloseProfitByDate = p.closeProfitByDate;
  f.CloseProfitByTrade = p.closeProfitByTrade;
  f.TodayPosition = p.todayPosition;
  f.MarginRateByMoney = p.marginRateByMoney;
  f.MarginRateByVolume = p.marginRateByVolume;
  return f;
}

inline CThostFtdcInvestorPositionDetailField ToCtp(const simbroker::PositionDetail& d, const std::string& broker,
                                                   const std::string& investor) {
  CThostFtdcInvestorPositionDetailField f{};
  Put(f.InstrumentID, d.instrument);
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  f.HedgeFlag = d.hedge;
  f.Direction = d.direction;
  Put(f.OpenDate, d.openDate);
  Put(f.TradeID, d.tradeId);
  f.Volume = d.volume;
  f.OpenPrice = d.openPrice;
  Put(f.TradingDay, d.tradingDay);
  f.SettlementID = 1;
  f.TradeType = d.tradeType;
  Put(f.ExchangeID, d.exchange);
  f.CloseProfitByDate = d.closeProfitByDate;
  f.CloseProfitByTrade = d.closeProfitByTrade;
  f.PositionProfitByDate = d.positionProfitByDate;
  f.PositionProfitByTrade = d.positionProfitByTrade;
  f.Margin = d.margin;
  f.ExchMargin = d.margin;
  f.MarginRateByMoney = d.marginRateByMoney;
  f.MarginRateByVolume = d.marginRateByVolume;
  f.LastSettlementPrice = d.lastSettlement;
  f.SettlementPrice = 0;
  f.CloseVolume = d.closeVolume;
  f.CloseAmount = d.closeAmount;
  return f;
}

inline CThostFtdcTradingAccountField ToCtp(const simbroker::Funds& a) {
  CThostFtdcTradingAccountField f{};
  Put(f.BrokerID, a.brokerId);
  Put(f.AccountID, a.accountId);
  f.PreMortgage = a.preMortgage;
  f.PreCredit = a.preCredit;
  f.PreDeposit = a.preDeposit;
  f.PreBalance = a.preBalance;
  f.PreMargin = a.preMargin;
  f.InterestBase = a.interestBase;
  f.Interest = a.interest;
  f.Deposit = a.deposit;
  f.Withdraw = a.withdraw;
  f.FrozenMargin = a.frozenMargin;
  f.FrozenCash = a.frozenCash;
  f.FrozenCommission = a.frozenCommission;
  f.CurrMargin = a.currMargin;
  f.CashIn = a.cashIn;
  f.Commission = a.commission;
  f.CloseProfit = a.closeProfit;
  f.PositionProfit = a.positionProfit;
  f.Balance = a.balance;
  f.Available = a.available;
  f.WithdrawQuota = a.withdrawQuota;
  f.Reserve = a.reserve;
  Put(f.TradingDay, a.tradingDay);
  f.SettlementID = 1;
  f.Credit = a.credit;
  f.Mortgage = a.mortgage;
  f.ExchangeMargin = a.currMargin;
  Put(f.CurrencyID, a.currency);
  return f;
}

inline CThostFtdcDepthMarketDataField ToCtp(const simbroker::Quote& q) {
  CThostFtdcDepthMarketDataField f{};
  Put(f.TradingDay, q.tradingDay);
  Put(f.InstrumentID, q.instrument);
  Put(f.ExchangeID, q.exchange);
  Put(f.ExchangeInstID, q.exchangeInstId);
  f.LastPrice = q.last;
  f.PreSettlementPrice = q.preSettlement;
  f.PreClosePrice = q.preClose;
  f.PreOpenInterest = q.preOpenInterest;
  f.OpenPrice = q.open;
  f.HighestPrice = q.high;
  f.LowestPrice = q.low;
  f.Volume = q.volume;
  f.Turnover = q.turnover;
  f.OpenInterest = q.openInterest;
  f.ClosePrice = q.close;
  f.SettlementPrice = q.settlement;
  f.UpperLimitPrice = q.upperLimit;
  f.LowerLimitPrice = q.lowerLimit;
  f.PreDelta = q.preDelta;
  f.CurrDelta = q.currDelta;
  Put(f.UpdateTime, q.updateTime);
  f.UpdateMillisec = q.updateMillisec;
  f.BidPrice1 = q.bid[0];
  f.BidVolume1 = q.bidVolume[0];
  f.AskPrice1 = q.ask[0];
  f.AskVolume1 = q.askVolume[0];
  f.BidPrice2 = q.bid[1];
  f.BidVolume2 = q.bidVolume[1];
  f.AskPrice2 = q.ask[1];
  f.AskVolume2 = q.askVolume[1];
  f.BidPrice3 = q.bid[2];
  f.BidVolume3 = q.bidVolume[2];
  f.AskPrice3 = q.ask[2];
  f.AskVolume3 = q.askVolume[2];
  f.BidPrice4 = q.bid[3];
  f.BidVolume4 = q.bidVolume[3];
  f.AskPrice4 = q.ask[3];
  f.AskVolume4 = q.askVolume[3];
  f.BidPrice5 = q.bid[4];
  f.BidVolume5 = q.bidVolume[4];
  f.AskPrice5 = q.ask[4];
  f.AskVolume5 = q.askVolume[4];
  f.AveragePrice = q.average;
  Put(f.ActionDay, q.actionDay);
  return f;
}

inline CThostFtdcInstrumentStatusField ToCtp(const simbroker::InstrumentStatus& s) {
  CThostFtdcInstrumentStatusField f{};
  Put(f.ExchangeID, s.exchange);
  Put(f.ExchangeInstID, s.exchangeInstId);
  Put(f.SettlementGroupID, s.settlementGroup);
  Put(f.InstrumentID, s.instrument);
  f.InstrumentStatus = s.status;
  f.TradingSegmentSN = s.segment;
  Put(f.EnterTime, s.enterTime);
  f.EnterReason = s.enterReason;
  return f;
}

inline CThostFtdcSettlementInfoField ToCtp(const simbroker::SettlementPiece& p) {
  CThostFtdcSettlementInfoField f{};
  Put(f.TradingDay, p.tradingDay);
  f.SettlementID = p.settlementId;
  Put(f.BrokerID, p.brokerId);
  Put(f.InvestorID, p.investorId);
  f.SequenceNo = p.sequenceNo;
  // Exactly the piece's bytes (at most 500), NUL-terminated.
  std::size_t n = p.content.size() < sizeof f.Content - 1 ? p.content.size() : sizeof f.Content - 1;
  std::memcpy(f.Content, p.content.data(), n);
  return f;
}

inline CThostFtdcSettlementInfoConfirmField ToCtp(const simbroker::Confirmation& c) {
  CThostFtdcSettlementInfoConfirmField f{};
  Put(f.BrokerID, c.brokerId);
  Put(f.InvestorID, c.investorId);
  Put(f.ConfirmDate, c.confirmDate);
  Put(f.ConfirmTime, c.confirmTime);
  return f;
}

inline CThostFtdcInstrumentMarginRateField ToCtp(const simbroker::MarginRate& r, const std::string& broker,
                                                 const std::string& investor) {
  CThostFtdcInstrumentMarginRateField f{};
  Put(f.InstrumentID, r.id);
  f.InvestorRange = r.investorRange;
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  f.HedgeFlag = r.hedge;
  f.LongMarginRatioByMoney = r.longByMoney;
  f.LongMarginRatioByVolume = r.longByVolume;
  f.ShortMarginRatioByMoney = r.shortByMoney;
  f.ShortMarginRatioByVolume = r.shortByVolume;
  f.IsRelative = r.isRelative;
  return f;
}

inline CThostFtdcInstrumentCommissionRateField ToCtp(const simbroker::CommissionRate& r, const std::string& broker,
                                                     const std::string& investor) {
  CThostFtdcInstrumentCommissionRateField f{};
  Put(f.InstrumentID, r.id);
  f.InvestorRange = r.investorRange;
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  f.OpenRatioByMoney = r.openByMoney;
  f.OpenRatioByVolume = r.openByVolume;
  f.CloseRatioByMoney = r.closeByMoney;
  f.CloseRatioByVolume = r.closeByVolume;
  f.CloseTodayRatioByMoney = r.closeTodayByMoney;
  f.CloseTodayRatioByVolume = r.closeTodayByVolume;
  return f;
}

inline CThostFtdcBrokerTradingParamsField ToCtp(const simbroker::TradingParams& p, const std::string& broker,
                                                const std::string& investor) {
  CThostFtdcBrokerTradingParamsField f{};
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  f.MarginPriceType = p.marginPriceType;
  f.Algorithm = p.algorithm;
  f.AvailIncludeCloseProfit = p.availIncludeCloseProfit;
  Put(f.CurrencyID, p.currency);
  f.OptionRoyaltyPriceType = p.optionRoyaltyPriceType;
  return f;
}

inline CThostFtdcBrokerTradingAlgosField ToCtp(const simbroker::TradingAlgo& a) {
  CThostFtdcBrokerTradingAlgosField f{};
  Put(f.BrokerID, a.brokerId);
  Put(f.ExchangeID, a.exchange);
  Put(f.InstrumentID, a.instrument);
  f.HandlePositionAlgoID = a.handlePositionAlgo;
  f.FindMarginRateAlgoID = a.findMarginRateAlgo;
  f.HandleTradingAccountAlgoID = a.handleTradingAccountAlgo;
  return f;
}

inline CThostFtdcInvestorField ToCtp(const simbroker::Investor& i) {
  CThostFtdcInvestorField f{};
  Put(f.InvestorID, i.investorId);
  Put(f.BrokerID, i.brokerId);
  Put(f.InvestorGroupID, i.groupId);
  Put(f.InvestorName, i.name);
  f.IdentifiedCardType = i.idCardType;
  Put(f.IdentifiedCardNo, i.idCardNo);
  f.IsActive = i.isActive;
  Put(f.Telephone, i.telephone);
  Put(f.Address, i.address);
  Put(f.OpenDate, i.openDate);
  Put(f.Mobile, i.mobile);
  return f;
}

inline CThostFtdcTradingCodeField ToCtp(const simbroker::TradingCode& c) {
  CThostFtdcTradingCodeField f{};
  Put(f.InvestorID, c.investorId);
  Put(f.BrokerID, c.brokerId);
  Put(f.ExchangeID, c.exchange);
  Put(f.ClientID, c.clientId);
  f.IsActive = c.isActive;
  f.ClientIDType = c.clientIdType;
  return f;
}

inline CThostFtdcNoticeField ToCtp(const simbroker::Notice& n) {
  CThostFtdcNoticeField f{};
  Put(f.BrokerID, n.brokerId);
  Put(f.Content, n.content);
  Put(f.SequenceLabel, n.sequenceLabel);
  return f;
}

inline CThostFtdcQueryMaxOrderVolumeField ToCtp(const simbroker::MaxOrderVolume& m) {
  CThostFtdcQueryMaxOrderVolumeField f{};
  Put(f.BrokerID, m.brokerId);
  Put(f.InvestorID, m.investorId);
  Put(f.InstrumentID, m.instrument);
  f.Direction = m.direction;
  f.OffsetFlag = m.offset;
  f.HedgeFlag = m.hedge;
  f.MaxVolume = m.maxVolume;
  return f;
}

inline simbroker::OrderInput FromCtp(const CThostFtdcInputOrderField& f) {
  simbroker::OrderInput in;
  in.brokerId = Get(f.BrokerID);
  in.investorId = Get(f.InvestorID);
  in.instrument = Get(f.InstrumentID);
  in.orderRef = Get(f.OrderRef);
  in.userId = Get(f.UserID);
  in.priceType = f.OrderPriceType;
  in.direction = f.Direction;
  in.offset = f.CombOffsetFlag[0];
  in.hedge = f.CombHedgeFlag[0];
  in.limitPrice = f.LimitPrice;
  in.volume = f.VolumeTotalOriginal;
  in.timeCondition = f.TimeCondition;
  in.gtdDate = Get(f.GTDDate);
  in.volumeCondition = f.VolumeCondition;
  in.minVolume = f.MinVolume;
  in.contingentCondition = f.ContingentCondition;
  in.stopPrice = f.StopPrice;
  in.forceCloseReason = f.ForceCloseReason;
  in.isAutoSuspend = f.IsAutoSuspend;
  in.businessUnit = Get(f.BusinessUnit);
  in.requestId = f.RequestID;
  in.userForceClose = f.UserForceClose;
  in.isSwapOrder = f.IsSwapOrder;
  return in;
}

inline CThostFtdcInputOrderField ToCtp(const simbroker::OrderInput& in) {
  CThostFtdcInputOrderField f{};
  Put(f.BrokerID, in.brokerId);
  Put(f.InvestorID, in.investorId);
  Put(f.InstrumentID, in.instrument);
  Put(f.OrderRef, in.orderRef);
  Put(f.UserID, in.userId);
  f.OrderPriceType = in.priceType;
  f.Direction = in.direction;
  f.CombOffsetFlag[0] = in.offset;
  f.CombHedgeFlag[0] = in.hedge;
  f.LimitPrice = in.limitPrice;
  f.VolumeTotalOriginal = in.volume;
  f.TimeCondition = in.timeCondition;
  Put(f.GTDDate, in.gtdDate);
  f.VolumeCondition = in.volumeCondition;
  f.MinVolume = in.minVolume;
  f.ContingentCondition = in.contingentCondition;
  f.StopPrice = in.stopPrice;
  f.ForceCloseReason = in.forceCloseReason;
  f.IsAutoSuspend = in.isAutoSuspend;
  Put(f.BusinessUnit, in.businessUnit);
  f.RequestID = in.requestId;
  f.UserForceClose = in.userForceClose;
  f.IsSwapOrder = in.isSwapOrder;
  return f;
}

inline simbroker::ActionInput FromCtp(const CThostFtdcInputOrderActionField& f) {
  simbroker::ActionInput in;
  in.brokerId = Get(f.BrokerID);
  in.investorId = Get(f.InvestorID);
  in.orderActionRef = f.OrderActionRef;
  in.orderRef = Get(f.OrderRef);
  in.requestId = f.RequestID;
  in.frontId = f.FrontID;
  in.sessionId = f.SessionID;
  in.exchange = Get(f.ExchangeID);
  in.orderSysId = Get(f.OrderSysID);
  in.actionFlag = f.ActionFlag;
  in.limitPrice = f.LimitPrice;
  in.volumeChange = f.VolumeChange;
  in.userId = Get(f.UserID);
  in.instrument = Get(f.InstrumentID);
  return in;
}

inline CThostFtdcInputOrderActionField ToCtp(const simbroker::ActionInput& in) {
  CThostFtdcInputOrderActionField f{};
  Put(f.BrokerID, in.brokerId);
  Put(f.InvestorID, in.investorId);
  f.OrderActionRef = in.orderActionRef;
  Put(f.OrderRef, in.orderRef);
  f.RequestID = in.requestId;
  f.FrontID = in.frontId;
  f.SessionID = in.sessionId;
  Put(f.ExchangeID, in.exchange);
  Put(f.OrderSysID, in.orderSysId);
  f.ActionFlag = in.actionFlag;
  f.LimitPrice = in.limitPrice;
  f.VolumeChange = in.volumeChange;
  Put(f.UserID, in.userId);
  Put(f.InstrumentID, in.instrument);
  return f;
}

// The action error return: the action, completed from the order it names.
inline CThostFtdcOrderActionField ToCtpAction(const simbroker::ActionInput& in, const simbroker::Order* o,
                                              const simbroker::Error& err) {
  CThostFtdcOrderActionField f{};
  Put(f.BrokerID, in.brokerId);
  Put(f.InvestorID, in.investorId);
  f.OrderActionRef = in.orderActionRef;
  Put(f.OrderRef, in.orderRef);
  f.RequestID = in.requestId;
  f.FrontID = in.frontId;
  f.SessionID = in.sessionId;
  Put(f.ExchangeID, in.exchange);
  Put(f.OrderSysID, in.orderSysId);
  f.ActionFlag = in.actionFlag;
  f.LimitPrice = in.limitPrice;
  f.VolumeChange = in.volumeChange;
  Put(f.ActionDate, simbroker::Engine::LocalDateText());
  Put(f.ActionTime, simbroker::Engine::LocalTimeText());
  if (o) {
    Put(f.OrderLocalID, o->orderLocalId);
    Put(f.ParticipantID, o->participantId);
    Put(f.ClientID, o->clientId);
    if (in.exchange.empty()) Put(f.ExchangeID, o->exchange);
    if (in.orderSysId.empty()) Put(f.OrderSysID, o->orderSysId);
    if (in.instrument.empty()) Put(f.InstrumentID, o->instrument);
  }
  f.OrderActionStatus = '3';  // rejected
  Put(f.UserID, in.userId);
  Put(f.StatusMsg, err.msg);
  if (!o || !in.instrument.empty()) Put(f.InstrumentID, in.instrument);
  return f;
}

}  // namespace ctpapi
