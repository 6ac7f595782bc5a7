// The CTP trader surface over the simulated broker. A template over the API
// and callback classes, so that the trading proxy's own classes (which have
// the same surface) share it.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "CtpConvert.h"
#include "simbroker/SessionFront.h"

namespace ctpapi {

// A query method hands the front base a request code, the client's record, the request id, the
// answering callback and a lambda. The lambda reads the filters with Get, asks the engine and
// returns the CTP records to send. Members of the base are reached through this-> because the base
// depends on the template parameters, and a bare name would not be looked up there.
template <class ApiBase, class SpiT>
class TraderCore : public simbroker::ApiFront<ApiBase, SpiT, CtpSession> {
  using Held = simbroker::Engine::Held;
  using Req = simbroker::Req;

 public:
  // A null flow path is stored as an empty text, because building a std::string from null is
  // undefined.
  explicit TraderCore(simbroker::Api api, const char* flowPath)
      : simbroker::ApiFront<ApiBase, SpiT, CtpSession>(api, kStyle), flowPath_(flowPath ? flowPath : "") {}
  ~TraderCore() override = default;

  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) override { privateTopic_ = type; }
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE type) override { publicTopic_ = type; }

  // The reader is passed as a function already fixed to both record types, so DoInsert can fill an
  // OrderInput without knowing CTP's field names.
  int ReqOrderInsert(CThostFtdcInputOrderField* f, int id) override {
    return this->DoInsert(f, id, simbroker::ReadAs<simbroker::OrderInput, CThostFtdcInputOrderField>);
  }
  int ReqOrderAction(CThostFtdcInputOrderActionField* f, int id) override {
    return this->DoAction(f, id, simbroker::ReadAs<simbroker::ActionInput, CThostFtdcInputOrderActionField>);
  }

  // Question and answer share one record type. The answer is built anew from the broker's
  // MaxOrderVolume, so just the fields copied into m below take part in it.
  int ReqQueryMaxOrderVolume(CThostFtdcQueryMaxOrderVolumeField* f, int id) override {
    return this->Query(
        Req::QryMaxOrderVolume, f, id, &SpiT::OnRspQueryMaxOrderVolume,
        [&](const simbroker::Account& a, const CThostFtdcQueryMaxOrderVolumeField& q) {
          simbroker::MaxOrderVolume m;
          // The ids come from the account given to the lambda, not from the client's record, so
          // ids typed into the request have no effect on the answer.
          m.brokerId = a.brokerId;
          m.investorId = a.investorId;
          m.instrument = Get(q.InstrumentID);
          m.direction = q.Direction;
          m.offset = q.OffsetFlag;
          m.hedge = q.HedgeFlag;
          return std::vector<CThostFtdcQueryMaxOrderVolumeField>{ToCtp(this->engine()->MaxVolumeOf(a, m))};
        },
        true);
  }

  // This handler also takes the Held, because Confirm asks for it together with the connection;
  // the other handlers manage with the account and the query. The client's record is left unnamed:
  // nothing in it is read here, and the answer is what Confirm returns.
  int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* f, int id) override {
    return this->Query(
        Req::SettlementInfoConfirm, f, id, &SpiT::OnRspSettlementInfoConfirm,
        [&](Held& held, const simbroker::Account&, const CThostFtdcSettlementInfoConfirmField&) {
          return std::vector<CThostFtdcSettlementInfoConfirmField>{ToCtp(this->engine()->Confirm(held, *this->conn()))};
        },
        true);
  }

  // The filtering is split: the engine narrows the orders by account and instrument, and the
  // predicate then checks exchange and system id.
  int ReqQryOrder(CThostFtdcQryOrderField* f, int id) override {
    return this->Query(Req::QryOrder, f, id, &SpiT::OnRspQryOrder,
                       [&](const simbroker::Account& a, const CThostFtdcQryOrderField& q) {
                         // Both filters are read out once, before the scan, so that the predicate
                         // compares plain strings instead of reading the record again for each
                         // order.
                         std::string ex = Get(q.ExchangeID), sys = Get(q.OrderSysID);
                         return simbroker::RecordsIf(
                             this->engine()->OrdersOf(a, Get(q.InstrumentID)),
                             [&](const simbroker::Order& o) {
                               // An empty filter lets everything through, and filled ones must
                               // both match. With ex "SHFE" and sys empty, every SHFE order of the
                               // list passes; with sys "17" as well, only the SHFE order numbered
                               // 17 does.
                               return (ex.empty() || o.exchange == ex) && (sys.empty() || o.orderSysId == sys);
                             },
                             kToCtp);
                       });
  }

  // Works as ReqQryOrder does, with the trade id in place of the order's system id.
  int ReqQryTrade(CThostFtdcQryTradeField* f, int id) override {
    return this->Query(Req::QryTrade, f, id, &SpiT::OnRspQryTrade,
                       [&](const simbroker::Account& a, const CThostFtdcQryTradeField& q) {
                         std::string ex = Get(q.ExchangeID), tid = Get(q.TradeID);
                         return simbroker::RecordsIf(
                             this->engine()->TradesOf(a, Get(q.InstrumentID)),
                             [&](const simbroker::Trade& t) {
                               // The comparison is exact text: a trade id padded with blanks
                               // differs from the same id without them.
                               return (ex.empty() || t.exchange == ex) && (tid.empty() || t.tradeId == tid);
                             },
                             kToCtp);
                       });
  }

  int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* f, int id) override {
    return this->Query(Req::QryPosition, f, id, &SpiT::OnRspQryInvestorPosition,
                       [&](const simbroker::Account& a, const CThostFtdcQryInvestorPositionField& q) {
                         // A position is converted with the broker and investor ids as separate
                         // arguments, so OfAccount is used here; kToCtp passes the record alone
                         // and would not find that overload.
                         return simbroker::Records(this->engine()->PositionsOf(a, Get(q.InstrumentID)), OfAccount(a));
                       });
  }

  int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* f, int id) override {
    return this->Query(Req::QryTradingAccount, f, id, &SpiT::OnRspQryTradingAccount,
                       [&](const simbroker::Account& a, const CThostFtdcQryTradingAccountField&) {
                         // The query's fields are ignored, and the answer is one record made from
                         // the funds of the account.
                         return std::vector<CThostFtdcTradingAccountField>{ToCtp(this->engine()->FundsOf(a))};
                       });
  }

  int ReqQryInvestor(CThostFtdcQryInvestorField* f, int id) override {
    return this->Query(Req::QryInvestor, f, id, &SpiT::OnRspQryInvestor,
                       [&](const simbroker::Account& a, const CThostFtdcQryInvestorField&) {
                         return simbroker::Records(this->engine()->InvestorsOf(a), kToCtp);
                       });
  }

  // The exchange filter is left to the engine, which gets it as text along with the account.
  int ReqQryTradingCode(CThostFtdcQryTradingCodeField* f, int id) override {
    return this->Query(Req::QryTradingCode, f, id, &SpiT::OnRspQryTradingCode,
                       [&](const simbroker::Account& a, const CThostFtdcQryTradingCodeField& q) {
                         return simbroker::Records(this->engine()->TradingCodesOf(a, Get(q.ExchangeID)), kToCtp);
                       });
  }

  int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* f, int id) override {
    return this->Query(Req::QryMarginRate, f, id, &SpiT::OnRspQryInstrumentMarginRate,
                       [&](const simbroker::Account& a, const CThostFtdcQryInstrumentMarginRateField& q) {
                         // The rates are looked up by instrument and hedge flag, without the
                         // account. The account comes in afterwards, when OfAccount writes its ids
                         // into each record.
                         return simbroker::Records(this->engine()->MarginRatesOf(Get(q.InstrumentID), q.HedgeFlag),
                                                   OfAccount(a));
                       });
  }

  int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* f, int id) override {
    return this->Query(Req::QryCommissionRate, f, id, &SpiT::OnRspQryInstrumentCommissionRate,
                       [&](const simbroker::Account& a, const CThostFtdcQryInstrumentCommissionRateField& q) {
                         // As with the margin rates, the account serves only to fill in the ids;
                         // there is no hedge flag in this lookup.
                         return simbroker::Records(this->engine()->CommissionRatesOf(Get(q.InstrumentID)),
                                                   OfAccount(a));
                       });
  }

  // Exchanges are not tied to an account, so the lambda leaves that argument unnamed and uses the
  // exchange filter alone.
  int ReqQryExchange(CThostFtdcQryExchangeField* f, int id) override {
    return this->Query(Req::QryExchange, f, id, &SpiT::OnRspQryExchange,
                       [&](const simbroker::Account&, const CThostFtdcQryExchangeField& q) {
                         return simbroker::Records(this->engine()->Exchanges(Get(q.ExchangeID)), kToCtp);
                       });
  }

  int ReqQryInstrument(CThostFtdcQryInstrumentField* f, int id) override {
    return this->Query(Req::QryInstrument, f, id, &SpiT::OnRspQryInstrument,
                       [&](const simbroker::Account&, const CThostFtdcQryInstrumentField& q) {
                         // The engine's list holds pointers to instruments, so kToCtp does not
                         // fit: it would pass the pointer itself to ToCtp. Dereferencing first
                         // selects the Instrument overload, which also sets the fields its table
                         // does not fill.
                         return simbroker::Records(
                             this->engine()->FindInstruments(Get(q.InstrumentID), Get(q.ExchangeID), Get(q.ProductID)),
                             [](const simbroker::Instrument* i) { return ToCtp(*i); });
                       });
  }

  int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* f, int id) override {
    return this->Query(Req::QrySettlementInfo, f, id, &SpiT::OnRspQrySettlementInfo,
                       [&](const simbroker::Account& a, const CThostFtdcQrySettlementInfoField& q) {
                         // The statement comes as a list of pieces and each becomes a record of
                         // its own, so a client has to join the contents in the order they arrive.
                         return simbroker::Records(this->engine()->SettlementOf(a, Get(q.TradingDay)), kToCtp);
                       });
  }

  int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField* f, int id) override {
    return this->Query(Req::QryPositionDetail, f, id, &SpiT::OnRspQryInvestorPositionDetail,
                       [&](const simbroker::Account& a, const CThostFtdcQryInvestorPositionDetailField& q) {
                         // One record is made for each detail the engine lists, with the account's
                         // ids added as for the summed positions.
                         return simbroker::Records(this->engine()->DetailsOf(a, Get(q.InstrumentID)), OfAccount(a));
                       });
  }

  int ReqQryNotice(CThostFtdcQryNoticeField* f, int id) override {
    return this->Query(Req::QryNotice, f, id, &SpiT::OnRspQryNotice,
                       [&](const simbroker::Account& a, const CThostFtdcQryNoticeField&) {
                         // The notices are kept in the account itself, so the engine is not asked.
                         return simbroker::Records(a.notices, kToCtp);
                       });
  }

  int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField* f, int id) override {
    return this->Query(Req::QrySettlementInfoConfirm, f, id, &SpiT::OnRspQrySettlementInfoConfirm,
                       [&](const simbroker::Account& a, const CThostFtdcQrySettlementInfoConfirmField&) {
                         std::vector<CThostFtdcSettlementInfoConfirmField> out;
                         auto c = this->engine()->ConfirmationOf(a);
                         // An empty confirm date means that there is no confirmation yet. The list
                         // then stays empty, so the client is not sent a blank record that looks
                         // like a confirmation.
                         if (!c.confirmDate.empty()) out.push_back(ToCtp(c));
                         return out;
                       });
  }

  int ReqQryInvestorPositionCombineDetail(CThostFtdcQryInvestorPositionCombineDetailField* f, int id) override {
    return this->Query(Req::QryPositionCombineDetail, f, id, &SpiT::OnRspQryInvestorPositionCombineDetail,
                       [&](const simbroker::Account&, const CThostFtdcQryInvestorPositionCombineDetailField&) {
                         // The answer is an empty list for every account: no combined positions
                         // are reported.
                         return std::vector<CThostFtdcInvestorPositionCombineDetailField>{};
                       });
  }

  int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsField* f, int id) override {
    return this->Query(Req::QryBrokerTradingParams, f, id, &SpiT::OnRspQryBrokerTradingParams,
                       [&](const simbroker::Account& a, const CThostFtdcQryBrokerTradingParamsField&) {
                         std::vector<CThostFtdcBrokerTradingParamsField> out;
                         // The trading parameters are optional in the account. Without them the
                         // list stays empty; the test must come before the dereference.
                         if (a.tradingParams) out.push_back(ToCtp(*a.tradingParams, a.brokerId, a.investorId));
                         return out;
                       });
  }

  int ReqQryBrokerTradingAlgos(CThostFtdcQryBrokerTradingAlgosField* f, int id) override {
    return this->Query(Req::QryBrokerTradingAlgos, f, id, &SpiT::OnRspQryBrokerTradingAlgos,
                       [&](const simbroker::Account&, const CThostFtdcQryBrokerTradingAlgosField& q) {
                         // Exchange and instrument are passed in that order, both as texts;
                         // swapping them would still compile.
                         return simbroker::Records(
                             this->engine()->TradingAlgosOf(Get(q.ExchangeID), Get(q.InstrumentID)), kToCtp);
                       });
  }

  // ---- engine events (engine lock held; post only)
  void OnOrder(const simbroker::Order& o) override { this->PostReturn(ToCtp(o), &SpiT::OnRtnOrder); }
  void OnTrade(const simbroker::Trade& t) override { this->PostReturn(ToCtp(t), &SpiT::OnRtnTrade); }
  // One refusal serves two callbacks, the answer to the request and the error return, and both get
  // the same input record. The id is the number of the request that was refused.
  void OnInsertError(const simbroker::OrderInput& in, const simbroker::Error& err, int id) override {
    CThostFtdcInputOrderField rec = ToCtp(in);
    this->PostRefusal(rec, &SpiT::OnRspOrderInsert, rec, &SpiT::OnErrRtnOrderInsert, err, id);
  }
  // Here the two callbacks take different record types, so the action is converted twice. The
  // order may be null; ToCtpAction then keeps to what the action itself says. With an order, it
  // fills the gaps: an action without an exchange gets the order's exchange in the error return,
  // while the answer record is made from the action alone.
  void OnActionError(const simbroker::ActionInput& in, const simbroker::Order* o, const simbroker::Error& err,
                     int id) override {
    this->PostRefusal(ToCtp(in), &SpiT::OnRspOrderAction, ToCtpAction(in, o, err), &SpiT::OnErrRtnOrderAction, err, id);
  }
  void OnInstrumentStatus(const simbroker::InstrumentStatus& st) override {
    this->PostReturn(ToCtp(st), &SpiT::OnRtnInstrumentStatus);
  }

 private:
  // ToCtp of the account's records, with its broker and investor ids.
  static auto OfAccount(const simbroker::Account& a) {
    // The account is captured by reference, so the callable must be used while the account is
    // alive, as the queries above do by passing it straight on. The type of src picks the ToCtp
    // overload, which lets one callable serve positions, details, margin rates and commission
    // rates.
    return [&a](const auto& src) { return ToCtp(src, a.brokerId, a.investorId); };
  }

  std::string flowPath_;
  THOST_TE_RESUME_TYPE privateTopic_ = THOST_TERT_RESTART;
  THOST_TE_RESUME_TYPE publicTopic_ = THOST_TERT_RESTART;
};

}  // namespace ctpapi
