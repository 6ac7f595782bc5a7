/*
 * Implements both LTS APIs as thin layers over the simulated broker's engine, translating between
 * LTS records and the broker's own types. Requests pass through helpers of the ApiFront base
 * (Query, DoInsert, DoSubscription), which receive a lambda that reads the LTS request and, for
 * queries, builds the answer records. Engine events take the opposite way: OnOrder, OnTrade,
 * OnQuote and OnInsertError convert them and post them to the client's callbacks. The ToLts
 * overloads serve queries and pushes alike, so both show a record in the same form. Only the two
 * factories at the end are visible outside.
 */
#include "lts/LtsApi.h"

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
using Info = CSecurityFtdcRspInfoField;

// LTS answers as it always did: silent rules leave session answers alone
// and echoed records are not overwritten.
constexpr simbroker::FrontStyle kStyle{false, false, 30};

// Filled does the common conversion first; the lines after it adjust the result, so they must stay
// behind it or their values would be overwritten.
CSecurityFtdcOrderField ToLts(const simbroker::Order& o) {
  auto f = simbroker::Filled<CSecurityFtdcOrderField>(o);
  // The broker's order has no separate account here: the investor id stands for both.
  Put(f.AccountID, o.investorId);
  // The securities front leaves these empty.
  simbroker::Blank(f.ActiveTime, f.SuspendTime, f.ActiveTraderID, f.ClearingPartID, f.UserProductInfo, f.UserForceClose,
                   f.ActiveUserID, f.RelativeOrderSysID);
  return f;
}

// Used by OnTrade and ReqQryTrade, so a change here alters pushed and queried trades together.
CSecurityFtdcTradeField ToLts(const simbroker::Trade& t) {
  auto f = simbroker::Filled<CSecurityFtdcTradeField>(t);
  simbroker::Blank(f.ClearingPartID, f.BusinessUnit);  // the securities front leaves these empty
  return f;
}

// The insert, read back: the price text as it was sent.
simbroker::OrderInput FromLts(const CSecurityFtdcInputOrderField& f) {
  // The price needs its own step after ReadAs because LTS sends it as text while OrderInput keeps
  // a number.
  auto in = simbroker::ReadAs<simbroker::OrderInput>(f);
  double price = 0;
  // Three outcomes: "10.25" sets limitPrice to 10.25; an unreadable text with priceType '1' is let
  // pass, leaving limitPrice as ReadAs set it; the same text with another type sets badPriceText.
  // The bad price is recorded, not refused here, so that the refusal can take the normal path of
  // an insert error.
  if (simbroker::ParsePriceText(f.LimitPrice, sizeof f.LimitPrice, &price))
    in.limitPrice = price;
  else if (in.priceType != '1')  // a market order needs no price
    in.badPriceText = true;
  return in;
}

CSecurityFtdcDepthMarketDataField ToLts(const simbroker::Quote& q) {
  return simbroker::Filled<CSecurityFtdcDepthMarketDataField>(q);
}

// The session records of both LTS APIs.
using LtsSession = simbroker::SessionRecords<CSecurityFtdcRspInfoField, CSecurityFtdcReqUserLoginField,
                                             CSecurityFtdcRspUserLoginField, CSecurityFtdcUserLogoutField>;

// ------------------------------------------------------------------ trader

class LtsTrader final : public simbroker::ApiFront<CSecurityFtdcTraderApi, CSecurityFtdcTraderSpi, LtsSession> {
  using Spi = CSecurityFtdcTraderSpi;

 public:
  // The flow path parameter has no name because nothing here uses it.
  explicit LtsTrader(const char*) : ApiFront(simbroker::Api::LtsTrader, kStyle) {}

  // Accepted without effect: the resume type does not change what this front delivers.
  void SubscribePrivateTopic(SECURITY_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(SECURITY_TE_RESUME_TYPE) override {}

  int ReqOrderInsert(CSecurityFtdcInputOrderField* f, int id) override {
    return DoInsert(f, id, [this](const CSecurityFtdcInputOrderField& r) {
      // Kept because OrderInput holds the price as a number, from which the sent spelling cannot
      // be restored: "10.250" and "10.25" give the same value. OnInsertError puts this text into
      // the echoed record.
      pendingText_ = Get(r.LimitPrice);
      return FromLts(r);
    });
  }

  int ReqQryExchange(CSecurityFtdcQryExchangeField* f, int id) override {
    // The pattern of the queries below: the request kind, the client's record and id, the callback
    // that receives the answer, and a lambda that returns the answer records for the account it is
    // given.
    return Query(Req::QryExchange, f, id, &Spi::OnRspQryExchange,
                 [this](const simbroker::Account&, const CSecurityFtdcQryExchangeField& q) {
                   return simbroker::Records(engine()->Exchanges(Get(q.ExchangeID)),
                                             simbroker::FilledAs<CSecurityFtdcExchangeField>);
                 });
  }

  int ReqQryInstrument(CSecurityFtdcQryInstrumentField* f, int id) override {
    return Query(Req::QryInstrument, f, id, &Spi::OnRspQryInstrument,
                 [this](const simbroker::Account&, const CSecurityFtdcQryInstrumentField& q) {
                   return simbroker::Records(
                       engine()->FindInstruments(Get(q.InstrumentID), Get(q.ExchangeID), Get(q.ProductID)),
                       [](const simbroker::Instrument* i) {
                         // The three assignments that follow replace whatever Filled put into
                         // these members, so they have to come after it.
                         auto r = simbroker::Filled<CSecurityFtdcInstrumentField>(*i);
                         r.OrderCanBeWithdraw = 1;
                         // A buy must reach the instrument's minimum limit volume, while a sale
                         // may be as small as 1, which lets odd remainders be sold.
                         r.MinBuyVolume = i->minLimitVolume;
                         r.MinSellVolume = 1;
                         return r;
                       });
                 });
  }

  int ReqQryInvestor(CSecurityFtdcQryInvestorField* f, int id) override {
    // The request's own fields are not read; the answer follows from the account.
    return Query(Req::QryInvestor, f, id, &Spi::OnRspQryInvestor,
                 [this](const simbroker::Account& a, const CSecurityFtdcQryInvestorField&) {
                   return simbroker::Records(engine()->InvestorsOf(a), simbroker::FilledAs<CSecurityFtdcInvestorField>);
                 });
  }

  int ReqQryTradingCode(CSecurityFtdcQryTradingCodeField* f, int id) override {
    return Query(Req::QryTradingCode, f, id, &Spi::OnRspQryTradingCode,
                 [this](const simbroker::Account& a, const CSecurityFtdcQryTradingCodeField& q) {
                   return simbroker::Records(engine()->TradingCodesOf(a, Get(q.ExchangeID)),
                                             simbroker::FilledAs<CSecurityFtdcTradingCodeField>);
                 });
  }

  int ReqQryTradingAccount(CSecurityFtdcQryTradingAccountField* f, int id) override {
    return Query(
        Req::QryTradingAccount, f, id, &Spi::OnRspQryTradingAccount,
        [this](const simbroker::Account& a, const CSecurityFtdcQryTradingAccountField&) {
          // Funds come as one value, so the lambda gives exactly one record, even for an account
          // without any holdings.
          simbroker::Funds m = engine()->FundsOf(a);
          return std::vector<CSecurityFtdcTradingAccountField>{simbroker::Filled<CSecurityFtdcTradingAccountField>(m)};
        });
  }

  int ReqQryInstrumentCommissionRate(CSecurityFtdcQryInstrumentCommissionRateField* f, int id) override {
    return Query(Req::QryCommissionRate, f, id, &Spi::OnRspQryInstrumentCommissionRate,
                 [this](const simbroker::Account& a, const CSecurityFtdcQryInstrumentCommissionRateField& q) {
                   // The lambda captures by reference because it needs both the account and the
                   // request; the records are built before either goes out of scope.
                   return simbroker::Records(
                       engine()->CommissionRatesOf(Get(q.InstrumentID)), [&](const simbroker::CommissionRate& c) {
                         auto r = simbroker::Filled<CSecurityFtdcInstrumentCommissionRateField>(c);
                         // The rate is found by instrument, so exchange, broker and investor are
                         // written in here, the exchange as the client asked for it.
                         Put(r.ExchangeID, Get(q.ExchangeID));
                         Put(r.BrokerID, a.brokerId);
                         Put(r.InvestorID, a.investorId);
                         return r;
                       });
                 });
  }

  int ReqQryOrder(CSecurityFtdcQryOrderField* f, int id) override {
    return Query(Req::QryOrder, f, id, &Spi::OnRspQryOrder,
                 [this](const simbroker::Account& a, const CSecurityFtdcQryOrderField& q) {
                   std::string ex = Get(q.ExchangeID);
                   // The engine narrows by instrument and the first lambda by exchange. With ex
                   // empty the test is true for each order; otherwise only an equal exchange
                   // passes.
                   return simbroker::RecordsIf(
                       engine()->OrdersOf(a, Get(q.InstrumentID)),
                       [&](const simbroker::Order& o) { return ex.empty() || o.exchange == ex; },
                       [](const simbroker::Order& o) { return ToLts(o); });
                 });
  }

  int ReqQryTrade(CSecurityFtdcQryTradeField* f, int id) override {
    return Query(Req::QryTrade, f, id, &Spi::OnRspQryTrade,
                 [this](const simbroker::Account& a, const CSecurityFtdcQryTradeField& q) {
                   std::string ex = Get(q.ExchangeID);
                   // The same two-step selection as for orders, applied to trades.
                   return simbroker::RecordsIf(
                       engine()->TradesOf(a, Get(q.InstrumentID)),
                       [&](const simbroker::Trade& t) { return ex.empty() || t.exchange == ex; },
                       [](const simbroker::Trade& t) { return ToLts(t); });
                 });
  }

  int ReqQryInvestorPosition(CSecurityFtdcQryInvestorPositionField* f, int id) override {
    return Query(Req::QryPosition, f, id, &Spi::OnRspQryInvestorPosition,
                 [this](const simbroker::Account& a, const CSecurityFtdcQryInvestorPositionField& q) {
                   return simbroker::Records(
                       engine()->PositionsOf(a, Get(q.InstrumentID)), [&](const simbroker::Position& p) {
                         // The owner's ids are taken from the account, not from the request, so
                         // the answer names the account actually read.
                         auto r = simbroker::Filled<CSecurityFtdcInvestorPositionField>(p);
                         Put(r.BrokerID, a.brokerId);
                         Put(r.InvestorID, a.investorId);
                         simbroker::Blank(r.SettlementPrice);  // the securities front leaves it empty
                         return r;
                       });
                 });
  }

  // ---- engine events
  void OnOrder(const simbroker::Order& o) override { PostReturn(ToLts(o), &Spi::OnRtnOrder); }
  void OnTrade(const simbroker::Trade& t) override { PostReturn(ToLts(t), &Spi::OnRtnTrade); }
  // Turns a refused insert back into the LTS input record. The order of steps matters: Filled
  // first, then the original price text, then blanking of the members the LTS echo leaves empty.
  void OnInsertError(const simbroker::OrderInput& in, const simbroker::Error& err, int id) override {
    auto rec = simbroker::Filled<CSecurityFtdcInputOrderField>(in);
    Put(rec.LimitPrice, pendingText_);  // the text as it came
    simbroker::Blank(rec.GTDDate, rec.StopPrice, rec.IsAutoSuspend, rec.BusinessUnit, rec.UserForceClose);
    // The record is passed twice, once for each callback: OnRspOrderInsert, which takes the
    // request id, and OnErrRtnOrderInsert, which does not.
    PostRefusal(rec, &Spi::OnRspOrderInsert, rec, &Spi::OnErrRtnOrderInsert, err, id);
  }

 private:
  // One text is enough only while the insert is converted and refused under the same hold of the
  // lock; a later insert overwrites it.
  std::string pendingText_;  // the price text of the insert being answered (engine lock)
};

// ------------------------------------------------------------------ market data

class LtsMd final : public simbroker::ApiFront<CSecurityFtdcMdApi, CSecurityFtdcMdSpi, LtsSession> {
  using Spi = CSecurityFtdcMdSpi;

 public:
  // Uses the same kStyle as the trader, so both fronts answer in one manner.
  explicit LtsMd(const char*) : ApiFront(simbroker::Api::LtsMd, kStyle) {}

  int SubscribeMarketData(char* ids[], int count, char* exchange) override {
    return Subscription(ids, count, exchange, true);
  }
  int UnSubscribeMarketData(char* ids[], int count, char* exchange) override {
    return Subscription(ids, count, exchange, false);
  }

  void OnQuote(const simbroker::Quote& q) override { PostReturn(ToLts(q), &Spi::OnRtnDepthMarketData); }

 private:
  // The request names its exchange; ids are looked up on it only.
  int Subscription(char* ids[], int count, char* exchangeText, bool subscribe) {
    // A null exchange becomes an empty text. At most 8 characters are read, the room in the 9-byte
    // ExchangeID fields, so "ABCDEFGHIJ" is cut to "ABCDEFGH" and the read stops there even
    // without a terminator.
    std::string exchange = exchangeText ? std::string(exchangeText, strnlen(exchangeText, 8)) : std::string();
    return DoSubscription<CSecurityFtdcSpecificInstrumentField>(ids, count, subscribe, exchange, true);
  }
};

}  // namespace

// Hands out the object as its interface; the concrete class stays private to this source.
CSecurityFtdcTraderApi* CSecurityFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
  return new LtsTrader(pszFlowPath);
}

CSecurityFtdcMdApi* CSecurityFtdcMdApi::CreateFtdcMdApi(const char* pszFlowPath) { return new LtsMd(pszFlowPath); }
