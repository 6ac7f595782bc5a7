// The broker's records to CTP records and back: by the shared field tables,
// with what is CTP's own written here.
#pragma once
#include "ctp/CtpRecords.h"
#include "simbroker/RecordFields.h"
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
  return simbroker::Filled<CThostFtdcRspUserLoginField>(r);
}

inline CThostFtdcInstrumentField ToCtp(const simbroker::Instrument& i) {
  auto f = simbroker::Filled<CThostFtdcInstrumentField>(i);
  f.MaxMarginSideAlgorithm = '1';
  f.UnderlyingMultiple = 1;
  f.CombinationType = '0';
  return f;
}

inline CThostFtdcExchangeField ToCtp(const simbroker::Exchange& e) {
  return simbroker::Filled<CThostFtdcExchangeField>(e);
}

inline CThostFtdcOrderField ToCtp(const simbroker::Order& o) { return simbroker::Filled<CThostFtdcOrderField>(o); }

inline CThostFtdcTradeField ToCtp(const simbroker::Trade& t) { return simbroker::Filled<CThostFtdcTradeField>(t); }

inline CThostFtdcInvestorPositionField ToCtp(const simbroker::Position& p, const std::string& broker,
                                             const std::string& investor) {
  auto f = simbroker::Filled<CThostFtdcInvestorPositionField>(p);
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  f.SettlementID = 1;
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
  auto f = simbroker::Filled<CThostFtdcTradingAccountField>(a);
  f.SettlementID = 1;
  return f;
}

inline CThostFtdcDepthMarketDataField ToCtp(const simbroker::Quote& q) {
  auto f = simbroker::Filled<CThostFtdcDepthMarketDataField>(q);
  simbroker::PutBook(f, q);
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
  return simbroker::Filled<CThostFtdcInvestorField>(i);
}

inline CThostFtdcTradingCodeField ToCtp(const simbroker::TradingCode& c) {
  return simbroker::Filled<CThostFtdcTradingCodeField>(c);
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
  simbroker::Read(f, in);
  return in;
}

inline CThostFtdcInputOrderField ToCtp(const simbroker::OrderInput& in) {
  return simbroker::Filled<CThostFtdcInputOrderField>(in);
}

inline simbroker::ActionInput FromCtp(const CThostFtdcInputOrderActionField& f) {
  simbroker::ActionInput in;
  simbroker::Read(f, in);
  return in;
}

inline CThostFtdcInputOrderActionField ToCtp(const simbroker::ActionInput& in) {
  return simbroker::Filled<CThostFtdcInputOrderActionField>(in);
}

// The action error return: the action, completed from the order it names.
inline CThostFtdcOrderActionField ToCtpAction(const simbroker::ActionInput& in, const simbroker::Order* o,
                                              const simbroker::Error& err) {
  auto f = simbroker::Filled<CThostFtdcOrderActionField>(in);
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
  Put(f.StatusMsg, err.msg);
  if (!o || !in.instrument.empty()) Put(f.InstrumentID, in.instrument);
  return f;
}

}  // namespace ctpapi
