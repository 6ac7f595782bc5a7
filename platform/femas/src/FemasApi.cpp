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

constexpr const char* kExchange = "CFFEX";

// Femas answers as it always did: silent rules leave session answers alone
// and echoed records are not overwritten.
constexpr simbroker::FrontStyle kStyle{false, false, 30};

CUstpFtdcOrderField ToFemas(const simbroker::Order& o) { return simbroker::Filled<CUstpFtdcOrderField>(o); }

CUstpFtdcTradeField ToFemas(const simbroker::Trade& t) { return simbroker::Filled<CUstpFtdcTradeField>(t); }

CUstpFtdcInputOrderField ToFemas(const simbroker::OrderInput& in) {
  return simbroker::Filled<CUstpFtdcInputOrderField>(in);
}

simbroker::OrderInput FromFemas(const CUstpFtdcInputOrderField& f) {
  simbroker::OrderInput in;
  simbroker::Read(f, in);
  in.onlyExchange = kExchange;
  return in;
}

simbroker::ActionInput FromFemas(const CUstpFtdcOrderActionField& f) {
  simbroker::ActionInput in;
  simbroker::Read(f, in);
  in.refInAnySession = true;  // local ids are the user's own, across sessions
  return in;
}

CUstpFtdcOrderActionField ToFemas(const simbroker::ActionInput& in) {
  return simbroker::Filled<CUstpFtdcOrderActionField>(in);
}

CUstpFtdcRspUserLoginField ToFemas(const simbroker::LoginResult& r) {
  return simbroker::Filled<CUstpFtdcRspUserLoginField>(r);
}

CUstpFtdcDepthMarketDataField ToFemas(const simbroker::Quote& q) {
  auto f = simbroker::Filled<CUstpFtdcDepthMarketDataField>(q);
  simbroker::PutBook(f, q);
  return f;
}

// ------------------------------------------------------------------ trader

using LoginRsp = CUstpFtdcRspUserLoginField;
auto ToLoginRsp = [](const simbroker::LoginResult& r) { return ToFemas(r); };

class FemasTrader final : public CUstpFtdcTraderApi, public simbroker::SessionFront<CUstpFtdcTraderSpi, Info> {
  using Spi = CUstpFtdcTraderSpi;

 public:
  explicit FemasTrader(const char*) : SessionFront(simbroker::Api::FemasTrader, kStyle) {}

  void Release() override {
    DoRelease([this] { delete this; });
  }
  void Init() override { DoInit(); }
  const char* GetTradingDay() override { return DoGetTradingDay(); }
  void RegisterFront(char* address) override { DoRegisterFront(address); }
  void RegisterSpi(CUstpFtdcTraderSpi* spi) override { DoRegisterSpi(spi); }
  void SubscribePrivateTopic(USTP_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(USTP_TE_RESUME_TYPE) override {}

  int ReqUserLogin(CUstpFtdcReqUserLoginField* f, int id) override { return DoLogin<LoginRsp>(f, id, ToLoginRsp); }
  int ReqUserLogout(CUstpFtdcReqUserLogoutField* f, int id) override { return DoLogout(f, id); }

  int ReqOrderInsert(CUstpFtdcInputOrderField* f, int id) override {
    if (!conn() || !f) return -1;
    CUstpFtdcInputOrderField copy = *f;
    Held held;
    auto v = engine()->Begin(held, *conn(), Req::OrderInsert, id, &copy, sizeof copy, Get(copy.InstrumentID));
    if (v.code) return v.code;
    simbroker::OrderInput in = FromFemas(copy);
    in.requestId = id;
    engine()->InsertOrder(held, *conn(), in, v);
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  int ReqOrderAction(CUstpFtdcOrderActionField* f, int id) override {
    if (!conn() || !f) return -1;
    CUstpFtdcOrderActionField copy = *f;
    Held held;
    auto v = engine()->Begin(held, *conn(), Req::OrderAction, id, &copy, sizeof copy);
    if (v.code) return v.code;
    simbroker::ActionInput in = FromFemas(copy);
    in.requestId = id;
    engine()->CancelOrder(held, *conn(), in, v);
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  int ReqQryOrder(CUstpFtdcQryOrderField* f, int id) override {
    return RunQuery<Info, CUstpFtdcOrderField>(
        Req::QryOrder, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CUstpFtdcQryOrderField& q) {
          std::vector<CUstpFtdcOrderField> out;
          std::string sys = Get(q.OrderSysID);
          for (auto& o : engine()->OrdersOf(a, Get(q.InstrumentID)))
            if (o.exchange == kExchange && (sys.empty() || o.orderSysId == sys)) out.push_back(ToFemas(o));
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcOrderField* r, Info* i, bool last) { s->OnRspQryOrder(r, i, id, last); });
  }

  int ReqQryTrade(CUstpFtdcQryTradeField* f, int id) override {
    return RunQuery<Info, CUstpFtdcTradeField>(
        Req::QryTrade, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CUstpFtdcQryTradeField& q) {
          std::vector<CUstpFtdcTradeField> out;
          for (auto& t : engine()->TradesOf(a, Get(q.InstrumentID)))
            if (t.exchange == kExchange) out.push_back(ToFemas(t));
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcTradeField* r, Info* i, bool last) { s->OnRspQryTrade(r, i, id, last); });
  }

  int ReqQryUserInvestor(CUstpFtdcQryUserInvestorField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspUserInvestorField>(
        Req::QryUserInvestor, f, id, "",
        [](const simbroker::Account& a, const CUstpFtdcQryUserInvestorField&) {
          CUstpFtdcRspUserInvestorField r{};
          Put(r.BrokerID, a.brokerId);
          Put(r.UserID, a.userId);
          Put(r.InvestorID, a.investorId);
          return std::vector<CUstpFtdcRspUserInvestorField>{r};
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspUserInvestorField* r, Info* i, bool last) {
          s->OnRspQryUserInvestor(r, i, id, last);
        });
  }

  int ReqQryTradingCode(CUstpFtdcQryTradingCodeField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspTradingCodeField>(
        Req::QryTradingCode, f, id, "",
        [this](const simbroker::Account& a, const CUstpFtdcQryTradingCodeField&) {
          std::vector<CUstpFtdcRspTradingCodeField> out;
          for (auto& c : engine()->TradingCodesOf(a, kExchange)) {
            CUstpFtdcRspTradingCodeField r{};
            Put(r.BrokerID, c.brokerId);
            Put(r.ExchangeID, c.exchange);
            Put(r.InvestorID, c.investorId);
            Put(r.ClientID, c.clientId);
            r.ClientRight = '1';
            r.IsActive = '1';
            out.push_back(r);
          }
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspTradingCodeField* r, Info* i, bool last) {
          s->OnRspQryTradingCode(r, i, id, last);
        });
  }

  int ReqQryInvestorAccount(CUstpFtdcQryInvestorAccountField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspInvestorAccountField>(
        Req::QryTradingAccount, f, id, "",
        [this](const simbroker::Account& a, const CUstpFtdcQryInvestorAccountField&) {
          simbroker::Funds m = engine()->FundsOf(a);
          CUstpFtdcRspInvestorAccountField r{};
          Put(r.BrokerID, m.brokerId);
          Put(r.InvestorID, a.investorId);
          Put(r.AccountID, a.investorId);
          r.PreBalance = m.preBalance;
          r.Deposit = m.deposit;
          r.Withdraw = m.withdraw;
          r.FrozenMargin = m.frozenMargin;
          r.FrozenFee = m.frozenCommission;
          r.Fee = m.commission;
          r.CloseProfit = m.closeProfit;
          r.PositionProfit = m.positionProfit;
          r.Available = m.available;
          r.Margin = m.currMargin;
          r.DynamicRights = m.balance;
          r.TodayInOut = m.deposit - m.withdraw;
          r.Risk = m.risk;
          return std::vector<CUstpFtdcRspInvestorAccountField>{r};
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspInvestorAccountField* r, Info* i, bool last) {
          s->OnRspQryInvestorAccount(r, i, id, last);
        });
  }

  int ReqQryInstrument(CUstpFtdcQryInstrumentField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspInstrumentField>(
        Req::QryInstrument, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account&, const CUstpFtdcQryInstrumentField& q) {
          std::vector<CUstpFtdcRspInstrumentField> out;
          for (auto* i : engine()->FindInstruments(Get(q.InstrumentID), kExchange, Get(q.ProductID))) {
            CUstpFtdcRspInstrumentField r{};
            Put(r.ExchangeID, i->exchange);
            Put(r.ProductID, i->product);
            Put(r.InstrumentID, i->id);
            Put(r.InstrumentName, i->name);
            r.DeliveryYear = i->deliveryYear;
            r.DeliveryMonth = i->deliveryMonth;
            r.MaxLimitOrderVolume = i->maxLimitVolume;
            r.MinLimitOrderVolume = i->minLimitVolume;
            r.MaxMarketOrderVolume = i->maxMarketVolume;
            r.MinMarketOrderVolume = i->minMarketVolume;
            r.VolumeMultiple = i->multiple;
            r.PriceTick = i->tick;
            r.Currency = '1';
            auto quote = engine()->QuoteLocked(i->id, i->exchange);
            r.LowerLimitPrice = quote ? quote->lowerLimit : 0;
            r.UpperLimitPrice = quote ? quote->upperLimit : 0;
            r.PreSettlementPrice = i->preSettlement;
            r.InstrumentStatus = '2';
            Put(r.CreateDate, i->createDate);
            Put(r.OpenDate, i->openDate);
            Put(r.ExpireDate, i->expireDate);
            Put(r.StartDelivDate, i->startDelivDate);
            Put(r.EndDelivDate, i->endDelivDate);
            r.IsTrading = i->isTrading ? 1 : 0;
            Put(r.UnderlyingInstrID, i->underlying);
            r.UnderlyingMultiple = 1;
            r.PositionType = i->positionType;
            r.StrikePrice = i->strike;
            r.OptionsType = i->optionsType;
            out.push_back(r);
          }
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspInstrumentField* r, Info* i, bool last) {
          s->OnRspQryInstrument(r, i, id, last);
        });
  }

  int ReqQryExchange(CUstpFtdcQryExchangeField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspExchangeField>(
        Req::QryExchange, f, id, "",
        [this](const simbroker::Account&, const CUstpFtdcQryExchangeField& q) {
          std::vector<CUstpFtdcRspExchangeField> out;
          std::string want = Get(q.ExchangeID);
          if (!want.empty() && want != kExchange) return out;
          for (auto& e : engine()->Exchanges(kExchange)) {
            CUstpFtdcRspExchangeField r{};
            Put(r.TradingDay, engine()->TradingDayLocked());
            Put(r.ExchangeID, e.id);
            Put(r.ExchangeName, e.name);
            out.push_back(r);
          }
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspExchangeField* r, Info* i, bool last) {
          s->OnRspQryExchange(r, i, id, last);
        });
  }

  int ReqQryInvestorPosition(CUstpFtdcQryInvestorPositionField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspInvestorPositionField>(
        Req::QryPosition, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CUstpFtdcQryInvestorPositionField& q) {
          std::vector<CUstpFtdcRspInvestorPositionField> out;
          for (auto& p : engine()->PositionsOf(a, Get(q.InstrumentID))) {
            if (p.exchange != kExchange) continue;
            CUstpFtdcRspInvestorPositionField r{};
            Put(r.InvestorID, a.investorId);
            Put(r.BrokerID, a.brokerId);
            Put(r.ExchangeID, p.exchange);
            auto code = a.clientIds.find(p.exchange);
            Put(r.ClientID, code != a.clientIds.end() ? code->second : a.investorId);
            Put(r.InstrumentID, p.instrument);
            r.Direction = p.posiDirection == '2' ? '0' : '1';
            r.HedgeFlag = p.hedge;
            r.UsedMargin = p.useMargin;
            r.Position = p.position;
            r.PositionCost = p.positionCost;
            r.YdPosition = p.ydPosition;
            r.FrozenClosing = p.posiDirection == '2' ? p.shortFrozen : p.longFrozen;
            Put(r.Currency, "CNY");
            out.push_back(r);
          }
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspInvestorPositionField* r, Info* i, bool last) {
          s->OnRspQryInvestorPosition(r, i, id, last);
        });
  }

  int ReqQryComplianceParam(CUstpFtdcQryComplianceParamField* f, int id) override {
    return RunQuery<Info, CUstpFtdcRspComplianceParamField>(
        Req::QryComplianceParam, f, id, "",
        [](const simbroker::Account& a, const CUstpFtdcQryComplianceParamField& q) {
          CUstpFtdcRspComplianceParamField r{};
          Put(r.BrokerID, a.brokerId);
          auto code = a.clientIds.find(kExchange);
          Put(r.ClientID, code != a.clientIds.end() ? code->second : a.investorId);
          Put(r.UserID, a.userId);
          Put(r.ExchangeID, Get(q.ExchangeID).empty() ? kExchange : Get(q.ExchangeID));
          r.DailyMaxOrder = 10000;
          r.DailyMaxOrderAction = 10000;
          r.DailyMaxErrorOrder = 1000;
          r.DailyMaxOrderVolume = 100000;
          r.DailyMaxOrderActionVolume = 100000;
          return std::vector<CUstpFtdcRspComplianceParamField>{r};
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcRspComplianceParamField* r, Info* i, bool last) {
          s->OnRspQryComplianceParam(r, i, id, last);
        });
  }

  int ReqQryInvestorFee(CUstpFtdcQryInvestorFeeField* f, int id) override {
    return RunQuery<Info, CUstpFtdcInvestorFeeField>(
        Req::QryCommissionRate, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CUstpFtdcQryInvestorFeeField& q) {
          std::vector<CUstpFtdcInvestorFeeField> out;
          for (auto& c : engine()->CommissionRatesOf(Get(q.InstrumentID))) {
            CUstpFtdcInvestorFeeField r{};
            Put(r.BrokerID, a.brokerId);
            Put(r.InstrumentID, c.id);
            Put(r.InvestorID, a.investorId);
            r.HedgeFlag = '1';
            r.OpenFeeRate = c.openByMoney;
            r.OpenFeeAmt = c.openByVolume;
            r.OffsetFeeRate = c.closeByMoney;
            r.OffsetFeeAmt = c.closeByVolume;
            r.OTFeeRate = c.closeTodayByMoney;
            r.OTFeeAmt = c.closeTodayByVolume;
            out.push_back(r);
          }
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcInvestorFeeField* r, Info* i, bool last) {
          s->OnRspQryInvestorFee(r, i, id, last);
        });
  }

  int ReqQryInvestorMargin(CUstpFtdcQryInvestorMarginField* f, int id) override {
    return RunQuery<Info, CUstpFtdcInvestorMarginField>(
        Req::QryMarginRate, f, id, f ? Get(f->InstrumentID) : "",
        [this](const simbroker::Account& a, const CUstpFtdcQryInvestorMarginField& q) {
          std::vector<CUstpFtdcInvestorMarginField> out;
          for (auto& m : engine()->MarginRatesOf(Get(q.InstrumentID), 0)) {
            CUstpFtdcInvestorMarginField r{};
            Put(r.BrokerID, a.brokerId);
            Put(r.ExchangeID, kExchange);
            Put(r.InvestorID, a.investorId);
            Put(r.InstrumentID, m.id);
            r.HedgeFlag = m.hedge;
            r.LongMarginRate = m.longByMoney;
            r.LongMarginAmt = m.longByVolume;
            r.ShortMarginRate = m.shortByMoney;
            r.ShortMarginAmt = m.shortByVolume;
            out.push_back(r);
          }
          return out;
        },
        [id](CUstpFtdcTraderSpi* s, CUstpFtdcInvestorMarginField* r, Info* i, bool last) {
          s->OnRspQryInvestorMargin(r, i, id, last);
        });
  }

  // ---- engine events
  void OnOrder(const simbroker::Order& o) override { PostReturn(ToFemas(o), &Spi::OnRtnOrder); }
  void OnTrade(const simbroker::Trade& t) override { PostReturn(ToFemas(t), &Spi::OnRtnTrade); }
  void OnInsertError(const simbroker::OrderInput& in, const simbroker::Error& err, int id) override {
    auto rec = ToFemas(in);
    PostRefusal(rec, &Spi::OnRspOrderInsert, rec, &Spi::OnErrRtnOrderInsert, err, id);
  }
  void OnActionError(const simbroker::ActionInput& in, const simbroker::Order*, const simbroker::Error& err,
                     int id) override {
    auto rec = ToFemas(in);
    PostRefusal(rec, &Spi::OnRspOrderAction, rec, &Spi::OnErrRtnOrderAction, err, id);
  }
  void OnInstrumentStatus(const simbroker::InstrumentStatus& st) override {
    if (st.exchange != kExchange) return;
    CUstpFtdcInstrumentStatusField rec{};
    Put(rec.ExchangeID, st.exchange);
    Put(rec.InstrumentID, st.instrument);
    rec.InstrumentStatus = st.status;
    Put(rec.EnterTime, st.enterTime);
    PostSpi([rec](CUstpFtdcTraderSpi* s) mutable { s->OnRtnInstrumentStatus(&rec); });
  }
};

// ------------------------------------------------------------------ market data

class FemasMd final : public CUstpFtdcMduserApi, public simbroker::SessionFront<CUstpFtdcMduserSpi, Info> {
  using Spi = CUstpFtdcMduserSpi;

 public:
  explicit FemasMd(const char*) : SessionFront(simbroker::Api::FemasMd, kStyle) {}

  void Release() override {
    DoRelease([this] { delete this; });
  }
  void Init() override { DoInit(); }
  const char* GetTradingDay() override { return DoGetTradingDay(); }
  void RegisterFront(char* address) override { DoRegisterFront(address); }
  void RegisterSpi(CUstpFtdcMduserSpi* spi) override { DoRegisterSpi(spi); }
  void SubscribeMarketDataTopic(int, USTP_TE_RESUME_TYPE) override {}
  int ReqUserLogin(CUstpFtdcReqUserLoginField* f, int id) override { return DoLogin<LoginRsp>(f, id, ToLoginRsp); }
  int ReqUserLogout(CUstpFtdcReqUserLogoutField* f, int id) override { return DoLogout(f, id); }
  int SubMarketData(char* ids[], int count) override { return Subscription(ids, count, true); }
  int UnSubMarketData(char* ids[], int count) override { return Subscription(ids, count, false); }

  void OnQuote(const simbroker::Quote& q) override { PostReturn(ToFemas(q), &Spi::OnRtnDepthMarketData); }

 private:
  // Femas trades on one exchange: ids are looked up there.
  int Subscription(char* ids[], int count, bool subscribe) {
    return DoSubscription<CUstpFtdcSpecificInstrumentField>(ids, count, subscribe, kExchange, false);
  }
};

}  // namespace

CUstpFtdcTraderApi* CUstpFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
  return new FemasTrader(pszFlowPath);
}

CUstpFtdcMduserApi* CUstpFtdcMduserApi::CreateFtdcMduserApi(const char* pszFlowPath) {
  return new FemasMd(pszFlowPath);
}

const char* CUstpFtdcMduserApi::GetVersion(int& nMajorVersion, int& nMinorVersion) {
  nMajorVersion = 1;
  nMinorVersion = 0;
  return "simbroker-femas 1.0";
}
