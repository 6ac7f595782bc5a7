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

CSecurityFtdcOrderField ToLts(const simbroker::Order& o) {
  auto f = simbroker::Filled<CSecurityFtdcOrderField>(o);
  Put(f.AccountID, o.investorId);
  // The securities front leaves these empty.
  simbroker::Blank(f.ActiveTime, f.SuspendTime, f.ActiveTraderID, f.ClearingPartID, f.UserProductInfo,
                   f.UserForceClose, f.ActiveUserID, f.RelativeOrderSysID);
  return f;
}

CSecurityFtdcTradeField ToLts(const simbroker::Trade& t) {
  auto f = simbroker::Filled<CSecurityFtdcTradeField>(t);
  simbroker::Blank(f.ClearingPartID, f.BusinessUnit);  // the securities front leaves these empty
  return f;
}

// The insert, read back: the price text as it was sent.
simbroker::OrderInput FromLts(const CSecurityFtdcInputOrderField& f) {
  simbroker::OrderInput in;
  simbroker::Read(f, in);
  double price = 0;
  if (simbroker::ParsePriceText(f.LimitPrice, sizeof f.LimitPrice, &price))
    in.limitPrice = price;
  else if (in.priceType != '1')  // a market order needs no price
    in.badPriceText = true;
  return in;
}

CSecurityFtdcRspUserLoginField ToLts(const simbroker::LoginResult& r) {
  return simbroker::Filled<CSecurityFtdcRspUserLoginField>(r);
}

CSecurityFtdcDepthMarketDataField ToLts(const simbroker::Quote& q) {
  auto f = simbroker::Filled<CSecurityFtdcDepthMarketDataField>(q);
  simbroker::PutBook(f, q);
  return f;
}

using LoginRsp = CSecurityFtdcRspUserLoginField;
auto ToLoginRsp = [](const simbroker::LoginResult& r) { return ToLts(r); };

// ------------------------------------------------------------------ trader

class LtsTrader final : public CSecurityFtdcTraderApi, public simbroker::SessionFront<CSecurityFtdcTraderSpi, Info> {
  using Spi = CSecurityFtdcTraderSpi;

 public:
  explicit LtsTrader(const char*) : SessionFront(simbroker::Api::LtsTrader, kStyle) {}

  void Release() override {
    DoRelease([this] { delete this; });
  }
  void Init() override { DoInit(); }
  void RegisterFront(char* address) override { DoRegisterFront(address); }
  void RegisterSpi(CSecurityFtdcTraderSpi* spi) override { DoRegisterSpi(spi); }
  void SubscribePrivateTopic(SECURITY_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(SECURITY_TE_RESUME_TYPE) override {}

  int ReqUserLogin(CSecurityFtdcReqUserLoginField* f, int id) override { return DoLogin<LoginRsp>(f, id, ToLoginRsp); }
  int ReqUserLogout(CSecurityFtdcUserLogoutField* f, int id) override { return DoLogout(f, id); }

  int ReqOrderInsert(CSecurityFtdcInputOrderField* f, int id) override {
    if (!conn() || !f) return -1;
    CSecurityFtdcInputOrderField copy = *f;
    Held held;
    auto v = engine()->Begin(held, *conn(), Req::OrderInsert, id, &copy, sizeof copy, Get(copy.InstrumentID));
    if (v.code) return v.code;
    simbroker::OrderInput in = FromLts(copy);
    in.requestId = id;
    pendingText_ = Get(copy.LimitPrice);
    engine()->InsertOrder(held, *conn(), in, v);
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  int ReqQryExchange(CSecurityFtdcQryExchangeField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcExchangeField>(
        Req::QryExchange, f, id, "",
        [this](const simbroker::Account&, const CSecurityFtdcQryExchangeField& q) {
          std::vector<CSecurityFtdcExchangeField> out;
          for (auto& e : engine()->Exchanges(Get(q.ExchangeID))) {
            out.push_back(simbroker::Filled<CSecurityFtdcExchangeField>(e));
          }
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcExchangeField* r, Info* i, bool last) {
          s->OnRspQryExchange(r, i, id, last);
        });
  }

  int ReqQryInstrument(CSecurityFtdcQryInstrumentField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcInstrumentField>(
        Req::QryInstrument, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account&, const CSecurityFtdcQryInstrumentField& q) {
          std::vector<CSecurityFtdcInstrumentField> out;
          for (auto* i : engine()->FindInstruments(Get(q.InstrumentID), Get(q.ExchangeID), Get(q.ProductID))) {
            auto r = simbroker::Filled<CSecurityFtdcInstrumentField>(*i);
            r.OrderCanBeWithdraw = 1;
            r.MinBuyVolume = i->minLimitVolume;
            r.MinSellVolume = 1;
            out.push_back(r);
          }
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcInstrumentField* r, Info* i, bool last) {
          s->OnRspQryInstrument(r, i, id, last);
        });
  }

  int ReqQryInvestor(CSecurityFtdcQryInvestorField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcInvestorField>(
        Req::QryInvestor, f, id, "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryInvestorField&) {
          std::vector<CSecurityFtdcInvestorField> out;
          for (auto& v : engine()->InvestorsOf(a)) {
            out.push_back(simbroker::Filled<CSecurityFtdcInvestorField>(v));
          }
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcInvestorField* r, Info* i, bool last) {
          s->OnRspQryInvestor(r, i, id, last);
        });
  }

  int ReqQryTradingCode(CSecurityFtdcQryTradingCodeField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcTradingCodeField>(
        Req::QryTradingCode, f, id, "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryTradingCodeField& q) {
          std::vector<CSecurityFtdcTradingCodeField> out;
          for (auto& c : engine()->TradingCodesOf(a, Get(q.ExchangeID))) {
            out.push_back(simbroker::Filled<CSecurityFtdcTradingCodeField>(c));
          }
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcTradingCodeField* r, Info* i, bool last) {
          s->OnRspQryTradingCode(r, i, id, last);
        });
  }

  int ReqQryTradingAccount(CSecurityFtdcQryTradingAccountField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcTradingAccountField>(
        Req::QryTradingAccount, f, id, "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryTradingAccountField&) {
          simbroker::Funds m = engine()->FundsOf(a);
          return std::vector<CSecurityFtdcTradingAccountField>{simbroker::Filled<CSecurityFtdcTradingAccountField>(m)};
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcTradingAccountField* r, Info* i, bool last) {
          s->OnRspQryTradingAccount(r, i, id, last);
        });
  }

  int ReqQryInstrumentCommissionRate(CSecurityFtdcQryInstrumentCommissionRateField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcInstrumentCommissionRateField>(
        Req::QryCommissionRate, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryInstrumentCommissionRateField& q) {
          std::vector<CSecurityFtdcInstrumentCommissionRateField> out;
          for (auto& c : engine()->CommissionRatesOf(Get(q.InstrumentID))) {
            CSecurityFtdcInstrumentCommissionRateField r{};
            Put(r.ExchangeID, Get(q.ExchangeID));
            Put(r.InstrumentID, c.id);
            r.InvestorRange = c.investorRange;
            Put(r.BrokerID, a.brokerId);
            Put(r.InvestorID, a.investorId);
            r.TradeFeeByMoney = c.openByMoney;
            r.TradeFeeByVolume = c.openByVolume;
            out.push_back(r);
          }
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcInstrumentCommissionRateField* r, Info* i, bool last) {
          s->OnRspQryInstrumentCommissionRate(r, i, id, last);
        });
  }

  int ReqQryOrder(CSecurityFtdcQryOrderField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcOrderField>(
        Req::QryOrder, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryOrderField& q) {
          std::vector<CSecurityFtdcOrderField> out;
          std::string ex = Get(q.ExchangeID);
          for (auto& o : engine()->OrdersOf(a, Get(q.InstrumentID)))
            if (ex.empty() || o.exchange == ex) out.push_back(ToLts(o));
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcOrderField* r, Info* i, bool last) {
          s->OnRspQryOrder(r, i, id, last);
        });
  }

  int ReqQryTrade(CSecurityFtdcQryTradeField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcTradeField>(
        Req::QryTrade, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryTradeField& q) {
          std::vector<CSecurityFtdcTradeField> out;
          std::string ex = Get(q.ExchangeID);
          for (auto& t : engine()->TradesOf(a, Get(q.InstrumentID)))
            if (ex.empty() || t.exchange == ex) out.push_back(ToLts(t));
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcTradeField* r, Info* i, bool last) {
          s->OnRspQryTrade(r, i, id, last);
        });
  }

  int ReqQryInvestorPosition(CSecurityFtdcQryInvestorPositionField* f, int id) override {
    return RunQuery<Info, CSecurityFtdcInvestorPositionField>(
        Req::QryPosition, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CSecurityFtdcQryInvestorPositionField& q) {
          std::vector<CSecurityFtdcInvestorPositionField> out;
          for (auto& p : engine()->PositionsOf(a, Get(q.InstrumentID))) {
            auto r = simbroker::Filled<CSecurityFtdcInvestorPositionField>(p);
            Put(r.BrokerID, a.brokerId);
            Put(r.InvestorID, a.investorId);
            simbroker::Blank(r.SettlementPrice);  // the securities front leaves it empty
            out.push_back(r);
          }
          return out;
        },
        [id](CSecurityFtdcTraderSpi* s, CSecurityFtdcInvestorPositionField* r, Info* i, bool last) {
          s->OnRspQryInvestorPosition(r, i, id, last);
        });
  }

  // ---- engine events
  void OnOrder(const simbroker::Order& o) override { PostReturn(ToLts(o), &Spi::OnRtnOrder); }
  void OnTrade(const simbroker::Trade& t) override { PostReturn(ToLts(t), &Spi::OnRtnTrade); }
  void OnInsertError(const simbroker::OrderInput& in, const simbroker::Error& err, int id) override {
    auto rec = simbroker::Filled<CSecurityFtdcInputOrderField>(in);
    Put(rec.LimitPrice, pendingText_);  // the text as it came
    simbroker::Blank(rec.GTDDate, rec.StopPrice, rec.IsAutoSuspend, rec.BusinessUnit, rec.UserForceClose);
    PostRefusal(rec, &Spi::OnRspOrderInsert, rec, &Spi::OnErrRtnOrderInsert, err, id);
  }

 private:
  std::string pendingText_;  // the price text of the insert being answered (engine lock)
};

// ------------------------------------------------------------------ market data

class LtsMd final : public CSecurityFtdcMdApi, public simbroker::SessionFront<CSecurityFtdcMdSpi, Info> {
  using Spi = CSecurityFtdcMdSpi;

 public:
  explicit LtsMd(const char*) : SessionFront(simbroker::Api::LtsMd, kStyle) {}

  void Release() override {
    DoRelease([this] { delete this; });
  }
  void Init() override { DoInit(); }
  void RegisterFront(char* address) override { DoRegisterFront(address); }
  void RegisterSpi(CSecurityFtdcMdSpi* spi) override { DoRegisterSpi(spi); }
  int ReqUserLogin(CSecurityFtdcReqUserLoginField* f, int id) override { return DoLogin<LoginRsp>(f, id, ToLoginRsp); }
  int ReqUserLogout(CSecurityFtdcUserLogoutField* f, int id) override { return DoLogout(f, id); }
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
    std::string exchange = exchangeText ? std::string(exchangeText, strnlen(exchangeText, 8)) : std::string();
    return DoSubscription<CSecurityFtdcSpecificInstrumentField>(ids, count, subscribe, exchange, true);
  }
};

}  // namespace

CSecurityFtdcTraderApi* CSecurityFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
  return new LtsTrader(pszFlowPath);
}

CSecurityFtdcMdApi* CSecurityFtdcMdApi::CreateFtdcMdApi(const char* pszFlowPath) { return new LtsMd(pszFlowPath); }
