/*
 * Presents the simbroker engine's accounts, orders and quotes through the Femas trader and
 * market-data interfaces, for the single exchange CFFEX. A request arrives as a Femas record and
 * is either turned into an engine input or handed to a query lambda that builds a vector of reply
 * records for the named Spi callback. Engine events travel the other way: an override converts the
 * engine's record with ToFemas and posts it to the user's Spi. Both API classes share the session
 * records and the front style, and user code obtains them from the static Create functions at the
 * end.
 */
#include "femas/FemasApi.h"

#include <cstring>
#include <string>
#include <vector>

#include "simbroker/RecordFields.h"
#include "simbroker/SessionFront.h"

namespace {

using simbroker::Get;
using simbroker::Put;
using simbroker::Req;
using Held = simbroker::Engine::Held;
using Info = CUstpFtdcRspInfoField;

// Serves both as a filter and as a value: orders are bound to it on the way in, query results from
// elsewhere are dropped, and reply records that need an exchange are stamped with it.
constexpr const char* kExchange = "CFFEX";

// Femas answers as it always did: silent rules leave session answers alone
// and echoed records are not overwritten.
constexpr simbroker::FrontStyle kStyle{false, false, 30};

// The ToFemas overloads are picked by the engine type, so a call site names only the record it has
// and gets the matching Femas struct by value.
CUstpFtdcOrderField ToFemas(const simbroker::Order& o) { return simbroker::Filled<CUstpFtdcOrderField>(o); }

CUstpFtdcTradeField ToFemas(const simbroker::Trade& t) { return simbroker::Filled<CUstpFtdcTradeField>(t); }

CUstpFtdcInputOrderField ToFemas(const simbroker::OrderInput& in) {
  return simbroker::Filled<CUstpFtdcInputOrderField>(in);
}

simbroker::OrderInput FromFemas(const CUstpFtdcInputOrderField& f) {
  auto in = simbroker::ReadAs<simbroker::OrderInput>(f);
  // Set after the field copy because it comes from this front and not from the user's record; it
  // ties the order to CFFEX whatever the request carried.
  in.onlyExchange = kExchange;
  return in;
}

simbroker::ActionInput FromFemas(const CUstpFtdcOrderActionField& f) {
  auto in = simbroker::ReadAs<simbroker::ActionInput>(f);
  in.refInAnySession = true;  // local ids are the user's own, across sessions
  return in;
}

// Lets a refused action be echoed to the user in the layout it was sent in.
CUstpFtdcOrderActionField ToFemas(const simbroker::ActionInput& in) {
  return simbroker::Filled<CUstpFtdcOrderActionField>(in);
}

CUstpFtdcDepthMarketDataField ToFemas(const simbroker::Quote& q) {
  return simbroker::Filled<CUstpFtdcDepthMarketDataField>(q);
}

// ------------------------------------------------------------------ trader

// The session records of both Femas APIs.
using FemasSession = simbroker::SessionRecords<CUstpFtdcRspInfoField, CUstpFtdcReqUserLoginField,
                                               CUstpFtdcRspUserLoginField, CUstpFtdcReqUserLogoutField>;

// Each query passes Query a request kind, the user's record, the request id, the Spi member to
// answer on and a lambda; the lambda only selects and converts, and leaves delivery to the base. A
// new query should follow the same shape.
class FemasTrader final : public simbroker::ApiFront<CUstpFtdcTraderApi, CUstpFtdcTraderSpi, FemasSession> {
  using Spi = CUstpFtdcTraderSpi;

 public:
  // The flow path is ignored, so the front is the same whatever path the user gives.
  explicit FemasTrader(const char*) : ApiFront(simbroker::Api::FemasTrader, kStyle) {}

  const char* GetTradingDay() override { return DoGetTradingDay(); }
  // Both topic calls do nothing, so the chosen resume type has no effect on what is delivered.
  void SubscribePrivateTopic(USTP_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(USTP_TE_RESUME_TYPE) override {}

  int ReqOrderInsert(CUstpFtdcInputOrderField* f, int id) override {
    // The lambda gives the shared insert path its only Femas-specific step, the conversion into an
    // engine input.
    return DoInsert(f, id, [](const CUstpFtdcInputOrderField& r) { return FromFemas(r); });
  }
  int ReqOrderAction(CUstpFtdcOrderActionField* f, int id) override {
    return DoAction(f, id, [](const CUstpFtdcOrderActionField& r) { return FromFemas(r); });
  }

  int ReqQryOrder(CUstpFtdcQryOrderField* f, int id) override {
    return Query(Req::QryOrder, f, id, &Spi::OnRspQryOrder,
                 [this](const simbroker::Account& a, const CUstpFtdcQryOrderField& q) {
                   std::string sys = Get(q.OrderSysID);
                   // The engine narrows by account and instrument; the predicate then narrows by
                   // exchange and system id.
                   return simbroker::RecordsIf(
                       engine()->OrdersOf(a, Get(q.InstrumentID)),
                       [&](const simbroker::Order& o) {
                         // An empty OrderSysID matches every order on the exchange; otherwise the
                         // whole id must be equal, so "12" does not find "123".
                         return o.exchange == kExchange && (sys.empty() || o.orderSysId == sys);
                       },
                       [](const simbroker::Order& o) { return ToFemas(o); });
                 });
  }

  int ReqQryTrade(CUstpFtdcQryTradeField* f, int id) override {
    return Query(Req::QryTrade, f, id, &Spi::OnRspQryTrade,
                 [this](const simbroker::Account& a, const CUstpFtdcQryTradeField& q) {
                   // Of the request, this lambda reads only the instrument; trades from other
                   // exchanges are left out of the answer.
                   return simbroker::RecordsIf(
                       engine()->TradesOf(a, Get(q.InstrumentID)),
                       [](const simbroker::Trade& t) { return t.exchange == kExchange; },
                       [](const simbroker::Trade& t) { return ToFemas(t); });
                 });
  }

  int ReqQryUserInvestor(CUstpFtdcQryUserInvestorField* f, int id) override {
    return Query(Req::QryUserInvestor, f, id, &Spi::OnRspQryUserInvestor,
                 [](const simbroker::Account& a, const CUstpFtdcQryUserInvestorField&) {
                   // The answer is a single record taken from the account itself, with no engine
                   // lookup.
                   CUstpFtdcRspUserInvestorField r{};
                   Put(r.BrokerID, a.brokerId);
                   Put(r.UserID, a.userId);
                   Put(r.InvestorID, a.investorId);
                   return std::vector<CUstpFtdcRspUserInvestorField>{r};
                 });
  }

  int ReqQryTradingCode(CUstpFtdcQryTradingCodeField* f, int id) override {
    return Query(Req::QryTradingCode, f, id, &Spi::OnRspQryTradingCode,
                 [this](const simbroker::Account& a, const CUstpFtdcQryTradingCodeField&) {
                   return simbroker::Records(engine()->TradingCodesOf(a, kExchange),
                                             [](const simbroker::TradingCode& c) {
                                               auto r = simbroker::Filled<CUstpFtdcRspTradingCodeField>(c);
                                               // Both flags are constants, the same for each
                                               // trading code in the answer.
                                               r.ClientRight = '1';
                                               r.IsActive = '1';
                                               return r;
                                             });
                 });
  }

  int ReqQryInvestorAccount(CUstpFtdcQryInvestorAccountField* f, int id) override {
    return Query(Req::QryTradingAccount, f, id, &Spi::OnRspQryInvestorAccount,
                 [this](const simbroker::Account& a, const CUstpFtdcQryInvestorAccountField&) {
                   // Read once into a local, so all figures of the reply come from the same set of
                   // funds.
                   simbroker::Funds m = engine()->FundsOf(a);
                   auto r = simbroker::Filled<CUstpFtdcRspInvestorAccountField>(m);
                   Put(r.InvestorID, a.investorId);
                   Put(r.AccountID, a.investorId);  // the investor is the account here
                   // From here on the engine's figures go into fields that carry a different name
                   // in the Femas record, such as balance into DynamicRights. A figure added under
                   // a new name needs its own line here.
                   r.FrozenFee = m.frozenCommission;
                   r.Fee = m.commission;
                   r.Margin = m.currMargin;
                   r.DynamicRights = m.balance;
                   // Net movement of the day: a deposit of 500 and a withdrawal of 200 give 300,
                   // and the value turns negative when more was taken out than paid in.
                   r.TodayInOut = m.deposit - m.withdraw;
                   r.Risk = m.risk;
                   return std::vector<CUstpFtdcRspInvestorAccountField>{r};
                 });
  }

  int ReqQryInstrument(CUstpFtdcQryInstrumentField* f, int id) override {
    return Query(Req::QryInstrument, f, id, &Spi::OnRspQryInstrument,
                 [this](const simbroker::Account&, const CUstpFtdcQryInstrumentField& q) {
                   return simbroker::Records(
                       engine()->FindInstruments(Get(q.InstrumentID), kExchange, Get(q.ProductID)),
                       [this](const simbroker::Instrument* i) {
                         auto r = simbroker::Filled<CUstpFtdcRspInstrumentField>(*i);
                         r.Currency = '1';
                         // There may be no quote for the instrument. Both limits are then 0, which
                         // a reader must take as unknown and not as a price, while the previous
                         // settlement still comes from the instrument itself.
                         auto quote = engine()->QuoteLocked(i->id, i->exchange);
                         r.LowerLimitPrice = quote ? quote->lowerLimit : 0;
                         r.UpperLimitPrice = quote ? quote->upperLimit : 0;
                         r.PreSettlementPrice = i->preSettlement;
                         r.InstrumentStatus = '2';
                         r.UnderlyingMultiple = 1;
                         return r;
                       });
                 });
  }

  int ReqQryExchange(CUstpFtdcQryExchangeField* f, int id) override {
    return Query(Req::QryExchange, f, id, &Spi::OnRspQryExchange,
                 [this](const simbroker::Account&, const CUstpFtdcQryExchangeField& q) {
                   std::vector<CUstpFtdcRspExchangeField> out;
                   std::string want = Get(q.ExchangeID);
                   // Naming another exchange yields an empty result; an empty ExchangeID asks for
                   // whatever the engine lists under CFFEX.
                   if (!want.empty() && want != kExchange) return out;
                   for (auto& e : engine()->Exchanges(kExchange)) {
                     CUstpFtdcRspExchangeField r{};
                     Put(r.TradingDay, engine()->TradingDayLocked());
                     Put(r.ExchangeID, e.id);
                     Put(r.ExchangeName, e.name);
                     out.push_back(r);
                   }
                   return out;
                 });
  }

  int ReqQryInvestorPosition(CUstpFtdcQryInvestorPositionField* f, int id) override {
    return Query(Req::QryPosition, f, id, &Spi::OnRspQryInvestorPosition,
                 [this](const simbroker::Account& a, const CUstpFtdcQryInvestorPositionField& q) {
                   std::vector<CUstpFtdcRspInvestorPositionField> out;
                   for (auto& p : engine()->PositionsOf(a, Get(q.InstrumentID))) {
                     // The engine returns the account's positions by instrument alone, so other
                     // exchanges are skipped here, before a record is built.
                     if (p.exchange != kExchange) continue;
                     CUstpFtdcRspInvestorPositionField r{};
                     Put(r.InvestorID, a.investorId);
                     Put(r.BrokerID, a.brokerId);
                     Put(r.ExchangeID, p.exchange);
                     auto code = a.clientIds.find(p.exchange);
                     // Falls back to the investor id when the account has no client code for the
                     // exchange, so the lookup result is never dereferenced at end().
                     Put(r.ClientID, code != a.clientIds.end() ? code->second : a.investorId);
                     Put(r.InstrumentID, p.instrument);
                     // The engine's '2' becomes '0' and any other direction becomes '1';
                     // FrozenClosing below tests the same value, so the two must change together.
                     r.Direction = p.posiDirection == '2' ? '0' : '1';
                     r.HedgeFlag = p.hedge;
                     r.UsedMargin = p.useMargin;
                     // The whole holding, today's lots included: with a position of 5 of which 2
                     // are from today, Position is 5 and YdPosition 3.
                     r.Position = p.position;
                     r.PositionCost = p.positionCost;
                     // The earlier days' lots still held (the record has
                     // no today's figure: the rest of the position is).
                     r.YdPosition = p.position - p.todayPosition;
                     // The sides cross because a position is closed by an order of the opposite
                     // direction: a '2' position takes its frozen volume from shortFrozen, the
                     // others from longFrozen.
                     r.FrozenClosing = p.posiDirection == '2' ? p.shortFrozen : p.longFrozen;
                     Put(r.Currency, "CNY");
                     out.push_back(r);
                   }
                   return out;
                 });
  }

  int ReqQryComplianceParam(CUstpFtdcQryComplianceParamField* f, int id) override {
    return Query(Req::QryComplianceParam, f, id, &Spi::OnRspQryComplianceParam,
                 [](const simbroker::Account& a, const CUstpFtdcQryComplianceParamField& q) {
                   CUstpFtdcRspComplianceParamField r{};
                   Put(r.BrokerID, a.brokerId);
                   auto code = a.clientIds.find(kExchange);
                   // Same fallback as in the position query: the investor id stands in when no
                   // client code is stored.
                   Put(r.ClientID, code != a.clientIds.end() ? code->second : a.investorId);
                   Put(r.UserID, a.userId);
                   // Echoes the exchange that was asked for, and fills in CFFEX only when the
                   // request left it empty.
                   Put(r.ExchangeID, Get(q.ExchangeID).empty() ? kExchange : Get(q.ExchangeID));
                   // The limits are constants, alike for every account; nothing here counts
                   // against them.
                   r.DailyMaxOrder = 10000;
                   r.DailyMaxOrderAction = 10000;
                   r.DailyMaxErrorOrder = 1000;
                   r.DailyMaxOrderVolume = 100000;
                   r.DailyMaxOrderActionVolume = 100000;
                   return std::vector<CUstpFtdcRspComplianceParamField>{r};
                 });
  }

  int ReqQryInvestorFee(CUstpFtdcQryInvestorFeeField* f, int id) override {
    return Query(Req::QryCommissionRate, f, id, &Spi::OnRspQryInvestorFee,
                 [this](const simbroker::Account& a, const CUstpFtdcQryInvestorFeeField& q) {
                   // Rates are looked up by instrument and not by account, so the broker and
                   // investor ids are added to each record afterwards.
                   return simbroker::Records(engine()->CommissionRatesOf(Get(q.InstrumentID)),
                                             [&](const simbroker::CommissionRate& c) {
                                               auto r = simbroker::Filled<CUstpFtdcInvestorFeeField>(c);
                                               Put(r.BrokerID, a.brokerId);
                                               Put(r.InvestorID, a.investorId);
                                               r.HedgeFlag = '1';
                                               return r;
                                             });
                 });
  }

  int ReqQryInvestorMargin(CUstpFtdcQryInvestorMarginField* f, int id) override {
    return Query(Req::QryMarginRate, f, id, &Spi::OnRspQryInvestorMargin,
                 [this](const simbroker::Account& a, const CUstpFtdcQryInvestorMarginField& q) {
                   return simbroker::Records(engine()->MarginRatesOf(Get(q.InstrumentID), 0),
                                             [&](const simbroker::MarginRate& m) {
                                               auto r = simbroker::Filled<CUstpFtdcInvestorMarginField>(m);
                                               Put(r.BrokerID, a.brokerId);
                                               // The margin record also carries an exchange, which
                                               // is set here because the rate lookup is not given
                                               // one.
                                               Put(r.ExchangeID, kExchange);
                                               Put(r.InvestorID, a.investorId);
                                               return r;
                                             });
                 });
  }

  // ---- engine events
  void OnOrder(const simbroker::Order& o) override { PostReturn(ToFemas(o), &Spi::OnRtnOrder); }
  // The conversion runs before posting, so what is posted is a Femas record of its own and not a
  // reference to the engine's trade.
  void OnTrade(const simbroker::Trade& t) override { PostReturn(ToFemas(t), &Spi::OnRtnTrade); }
  void OnInsertError(const simbroker::OrderInput& in, const simbroker::Error& err, int id) override {
    // One converted record serves both callbacks, the response and the error return, since Femas
    // uses the same struct for the two.
    auto rec = ToFemas(in);
    PostRefusal(rec, &Spi::OnRspOrderInsert, rec, &Spi::OnErrRtnOrderInsert, err, id);
  }
  // The order pointer is left unnamed: the refusal is built from the action input alone, so it
  // works the same whether or not an order was found.
  void OnActionError(const simbroker::ActionInput& in, const simbroker::Order*, const simbroker::Error& err,
                     int id) override {
    auto rec = ToFemas(in);
    PostRefusal(rec, &Spi::OnRspOrderAction, rec, &Spi::OnErrRtnOrderAction, err, id);
  }
  void OnInstrumentStatus(const simbroker::InstrumentStatus& st) override {
    if (st.exchange != kExchange) return;
    // Captured by value below, so the posted callback owns its copy after st is gone; the lambda
    // is mutable because the Spi takes a non-const pointer.
    auto rec = simbroker::Filled<CUstpFtdcInstrumentStatusField>(st);
    // Femas leaves its status record as it was after the callback.
    PostSpi([rec](CUstpFtdcTraderSpi* s) mutable { s->OnRtnInstrumentStatus(&rec); });
  }
};

// ------------------------------------------------------------------ market data

class FemasMd final : public simbroker::ApiFront<CUstpFtdcMduserApi, CUstpFtdcMduserSpi, FemasSession> {
  using Spi = CUstpFtdcMduserSpi;

 public:
  explicit FemasMd(const char*) : ApiFront(simbroker::Api::FemasMd, kStyle) {}

  const char* GetTradingDay() override { return DoGetTradingDay(); }
  // Neither the topic nor the resume type is used; quotes are chosen through SubMarketData and
  // UnSubMarketData.
  void SubscribeMarketDataTopic(int, USTP_TE_RESUME_TYPE) override {}
  // Subscribing and unsubscribing share one path and differ only in the flag, so both look ids up
  // in the same way.
  int SubMarketData(char* ids[], int count) override { return Subscription(ids, count, true); }
  int UnSubMarketData(char* ids[], int count) override { return Subscription(ids, count, false); }

  void OnQuote(const simbroker::Quote& q) override { PostReturn(ToFemas(q), &Spi::OnRtnDepthMarketData); }

 private:
  // Femas trades on one exchange: ids are looked up there.
  int Subscription(char* ids[], int count, bool subscribe) {
    // The template argument is the record type that names an instrument in the Femas answers.
    return DoSubscription<CUstpFtdcSpecificInstrumentField>(ids, count, subscribe, kExchange, false);
  }
};

}  // namespace

// Each call makes a new, independent front and hands back a raw pointer; nothing here keeps track
// of it.
CUstpFtdcTraderApi* CUstpFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
  return new FemasTrader(pszFlowPath);
}

CUstpFtdcMduserApi* CUstpFtdcMduserApi::CreateFtdcMduserApi(const char* pszFlowPath) {
  return new FemasMd(pszFlowPath);
}

const char* CUstpFtdcMduserApi::GetVersion(int& nMajorVersion, int& nMinorVersion) {
  nMajorVersion = 1;
  nMinorVersion = 0;
  // A string literal, so the pointer stays valid for the whole run and must not be freed.
  return "simbroker-femas 1.0";
}
