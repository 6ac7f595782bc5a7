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

// The session records of the CTP APIs.
using CtpSession = simbroker::SessionRecords<CThostFtdcRspInfoField, CThostFtdcReqUserLoginField,
                                             CThostFtdcRspUserLoginField, CThostFtdcUserLogoutField>;

// A record of the account's: its broker and investor ids.
template <class Rec>
Rec WithAccount(Rec f, const std::string& broker, const std::string& investor) {
  Put(f.BrokerID, broker);
  Put(f.InvestorID, investor);
  return f;
}

inline CThostFtdcInstrumentField ToCtp(const simbroker::Instrument& i) {
  auto f = simbroker::Filled<CThostFtdcInstrumentField>(i);
  f.MaxMarginSideAlgorithm = '1';
  f.UnderlyingMultiple = 1;
  f.CombinationType = '0';
  return f;
}

// The CTP record of each broker record its field table fills whole.
template <class Source>
struct CtpRecordOf;
#define CTPAPI_WHOLE_RECORD(Source, Rec)  \
  template <>                             \
  struct CtpRecordOf<simbroker::Source> { \
    using type = Rec;                     \
  };
CTPAPI_WHOLE_RECORD(Exchange, CThostFtdcExchangeField)
CTPAPI_WHOLE_RECORD(Order, CThostFtdcOrderField)
CTPAPI_WHOLE_RECORD(Trade, CThostFtdcTradeField)
CTPAPI_WHOLE_RECORD(Quote, CThostFtdcDepthMarketDataField)
CTPAPI_WHOLE_RECORD(InstrumentStatus, CThostFtdcInstrumentStatusField)
CTPAPI_WHOLE_RECORD(SettlementPiece, CThostFtdcSettlementInfoField)  // exactly the piece's bytes, NUL-terminated
CTPAPI_WHOLE_RECORD(Confirmation, CThostFtdcSettlementInfoConfirmField)
CTPAPI_WHOLE_RECORD(TradingAlgo, CThostFtdcBrokerTradingAlgosField)
CTPAPI_WHOLE_RECORD(Investor, CThostFtdcInvestorField)
CTPAPI_WHOLE_RECORD(TradingCode, CThostFtdcTradingCodeField)
CTPAPI_WHOLE_RECORD(Notice, CThostFtdcNoticeField)
CTPAPI_WHOLE_RECORD(MaxOrderVolume, CThostFtdcQueryMaxOrderVolumeField)
CTPAPI_WHOLE_RECORD(OrderInput, CThostFtdcInputOrderField)
CTPAPI_WHOLE_RECORD(ActionInput, CThostFtdcInputOrderActionField)
#undef CTPAPI_WHOLE_RECORD

template <class Source>
typename CtpRecordOf<Source>::type ToCtp(const Source& src) {
  return simbroker::Filled<typename CtpRecordOf<Source>::type>(src);
}

// Records of the account's, with its broker and investor ids.
inline CThostFtdcInvestorPositionField ToCtp(const simbroker::Position& p, const std::string& broker,
                                             const std::string& investor) {
  auto f = WithAccount(simbroker::Filled<CThostFtdcInvestorPositionField>(p), broker, investor);
  f.SettlementID = 1;
  return f;
}

inline CThostFtdcInvestorPositionDetailField ToCtp(const simbroker::PositionDetail& d, const std::string& broker,
                                                   const std::string& investor) {
  auto f = WithAccount(simbroker::Filled<CThostFtdcInvestorPositionDetailField>(d), broker, investor);
  f.SettlementID = 1;
  return f;
}

inline CThostFtdcInstrumentMarginRateField ToCtp(const simbroker::MarginRate& r, const std::string& broker,
                                                 const std::string& investor) {
  return WithAccount(simbroker::Filled<CThostFtdcInstrumentMarginRateField>(r), broker, investor);
}

inline CThostFtdcInstrumentCommissionRateField ToCtp(const simbroker::CommissionRate& r, const std::string& broker,
                                                     const std::string& investor) {
  return WithAccount(simbroker::Filled<CThostFtdcInstrumentCommissionRateField>(r), broker, investor);
}

inline CThostFtdcBrokerTradingParamsField ToCtp(const simbroker::TradingParams& p, const std::string& broker,
                                                const std::string& investor) {
  return WithAccount(simbroker::Filled<CThostFtdcBrokerTradingParamsField>(p), broker, investor);
}

inline CThostFtdcTradingAccountField ToCtp(const simbroker::Funds& a) {
  auto f = simbroker::Filled<CThostFtdcTradingAccountField>(a);
  f.SettlementID = 1;
  return f;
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

// ToCtp as a callable, for lists of records.
inline constexpr auto kToCtp = [](const auto& src) { return ToCtp(src); };

}  // namespace ctpapi
