#include "lts/LtsApi.h"

#include <cstring>
#include <string>
#include <vector>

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
  CSecurityFtdcOrderField f{};
  Put(f.BrokerID, o.brokerId);
  Put(f.InvestorID, o.investorId);
  Put(f.InstrumentID, o.instrument);
  Put(f.OrderRef, o.orderRef);
  Put(f.UserID, o.userId);
  Put(f.ExchangeID, o.exchange);
  f.OrderPriceType = o.priceType;
  f.Direction = o.direction;
  f.CombOffsetFlag[0] = o.offset;
  f.CombHedgeFlag[0] = o.hedge;
  Put(f.LimitPrice, simbroker::PriceText(o.limitPrice));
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
  Put(f.ParticipantID, o.participantId);
  Put(f.ClientID, o.clientId);
  Put(f.ExchangeInstID, o.exchangeInstId);
  f.InstallID = o.installId;
  f.OrderSubmitStatus = o.submitStatus;
  Put(f.AccountID, o.investorId);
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
  Put(f.UpdateTime, o.updateTime);
  Put(f.CancelTime, o.cancelTime);
  f.SequenceNo = o.sequenceNo;
  f.FrontID = o.frontId;
  f.SessionID = o.sessionId;
  Put(f.StatusMsg, o.statusMsg);
  f.BrokerOrderSeq = o.brokerOrderSeq;
  return f;
}

CSecurityFtdcTradeField ToLts(const simbroker::Trade& t) {
  CSecurityFtdcTradeField f{};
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
  Put(f.Price, simbroker::PriceText(t.price));
  f.Volume = t.volume;
  Put(f.TradeDate, t.tradeDate);
  Put(f.TradeTime, t.tradeTime);
  f.TradeType = t.tradeType;
  f.PriceSource = t.priceSource;
  Put(f.OrderLocalID, t.orderLocalId);
  f.SequenceNo = t.sequenceNo;
  Put(f.TradingDay, t.tradingDay);
  f.SettlementID = t.settlementId;
  f.BrokerOrderSeq = t.brokerOrderSeq;
  return f;
}

// The insert, read back: the price text as it was sent.
simbroker::OrderInput FromLts(const CSecurityFtdcInputOrderField& f) {
  simbroker::OrderInput in;
  in.brokerId = Get(f.BrokerID);
  in.investorId = Get(f.InvestorID);
  in.instrument = Get(f.InstrumentID);
  in.orderRef = Get(f.OrderRef);
  in.userId = Get(f.UserID);
  in.exchange = Get(f.ExchangeID);
  in.priceType = f.OrderPriceType;
  in.direction = f.Direction;
  in.offset = f.CombOffsetFlag[0];
  in.hedge = f.CombHedgeFlag[0];
  double price = 0;
  if (simbroker::ParsePriceText(f.LimitPrice, sizeof f.LimitPrice, &price))
    in.limitPrice = price;
  else if (in.priceType != '1')  // a market order needs no price
    in.badPriceText = true;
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
  return in;
}

CSecurityFtdcRspUserLoginField ToLts(const simbroker::LoginResult& r) {
  CSecurityFtdcRspUserLoginField f{};
  Put(f.TradingDay, r.tradingDay);
  Put(f.LoginTime, r.loginTime);
  Put(f.BrokerID, r.brokerId);
  Put(f.UserID, r.userId);
  Put(f.SystemName, r.systemName);
  f.FrontID = r.frontId;
  f.SessionID = r.sessionId;
  Put(f.MaxOrderRef, r.maxOrderRef);
  return f;
}

CSecurityFtdcDepthMarketDataField ToLts(const simbroker::Quote& q) {
  CSecurityFtdcDepthMarketDataField f{};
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
  simbroker::PutBook(f, q);
  f.AveragePrice = q.average;
  Put(f.ActionDay, q.actionDay);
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
            CSecurityFtdcExchangeField r{};
            Put(r.ExchangeID, e.id);
            Put(r.ExchangeName, e.name);
            r.ExchangeProperty = e.property;
            out.push_back(r);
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
            CSecurityFtdcInstrumentField r{};
            Put(r.InstrumentID, i->id);
            Put(r.ExchangeID, i->exchange);
            Put(r.InstrumentName, i->name);
            Put(r.ExchangeInstID, i->exchangeInstId);
            Put(r.ProductID, i->product);
            r.ProductClass = i->productClass;
            r.DeliveryYear = i->deliveryYear;
            r.DeliveryMonth = i->deliveryMonth;
            r.MaxMarketOrderVolume = i->maxMarketVolume;
            r.MinMarketOrderVolume = i->minMarketVolume;
            r.MaxLimitOrderVolume = i->maxLimitVolume;
            r.MinLimitOrderVolume = i->minLimitVolume;
            r.VolumeMultiple = i->multiple;
            r.PriceTick = i->tick;
            Put(r.CreateDate, i->createDate);
            Put(r.OpenDate, i->openDate);
            Put(r.ExpireDate, i->expireDate);
            Put(r.StartDelivDate, i->startDelivDate);
            Put(r.EndDelivDate, i->endDelivDate);
            r.InstLifePhase = i->lifePhase;
            r.IsTrading = i->isTrading ? 1 : 0;
            r.PositionType = i->positionType;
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
            CSecurityFtdcInvestorField r{};
            Put(r.InvestorID, v.investorId);
            Put(r.BrokerID, v.brokerId);
            Put(r.InvestorGroupID, v.groupId);
            Put(r.InvestorName, v.name);
            r.IdentifiedCardType = v.idCardType;
            Put(r.IdentifiedCardNo, v.idCardNo);
            r.IsActive = v.isActive;
            out.push_back(r);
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
            CSecurityFtdcTradingCodeField r{};
            Put(r.InvestorID, c.investorId);
            Put(r.BrokerID, c.brokerId);
            Put(r.ExchangeID, c.exchange);
            Put(r.ClientID, c.clientId);
            r.IsActive = c.isActive;
            out.push_back(r);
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
          CSecurityFtdcTradingAccountField r{};
          Put(r.BrokerID, m.brokerId);
          Put(r.AccountID, m.accountId);
          r.PreMortgage = m.preMortgage;
          r.PreCredit = m.preCredit;
          r.PreDeposit = m.preDeposit;
          r.PreBalance = m.preBalance;
          r.PreMargin = m.preMargin;
          r.InterestBase = m.interestBase;
          r.Interest = m.interest;
          r.Deposit = m.deposit;
          r.Withdraw = m.withdraw;
          r.FrozenMargin = m.frozenMargin;
          r.FrozenCash = m.frozenCash;
          r.FrozenCommission = m.frozenCommission;
          r.CurrMargin = m.currMargin;
          r.CashIn = m.cashIn;
          r.Commission = m.commission;
          r.Balance = m.balance;
          r.Available = m.available;
          r.WithdrawQuota = m.withdrawQuota;
          r.Reserve = m.reserve;
          Put(r.TradingDay, m.tradingDay);
          r.Credit = m.credit;
          r.Mortgage = m.mortgage;
          r.ExchangeMargin = m.currMargin;
          return std::vector<CSecurityFtdcTradingAccountField>{r};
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
            CSecurityFtdcInvestorPositionField r{};
            Put(r.InstrumentID, p.instrument);
            Put(r.BrokerID, a.brokerId);
            Put(r.InvestorID, a.investorId);
            r.PosiDirection = p.posiDirection;
            r.HedgeFlag = p.hedge;
            r.PositionDate = p.positionDate;
            r.YdPosition = p.ydPosition;
            r.Position = p.position;
            r.LongFrozen = p.longFrozen;
            r.ShortFrozen = p.shortFrozen;
            r.OpenVolume = p.openVolume;
            r.CloseVolume = p.closeVolume;
            r.OpenAmount = p.openAmount;
            r.CloseAmount = p.closeAmount;
            r.PositionCost = p.positionCost;
            r.Commission = p.commission;
            r.PreSettlementPrice = p.preSettlement;
            Put(r.TradingDay, p.tradingDay);
            r.OpenCost = p.openCost;
            r.TodayPosition = p.todayPosition;
            Put(r.ExchangeID, p.exchange);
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
    CSecurityFtdcInputOrderField rec{};
    Put(rec.BrokerID, in.brokerId);
    Put(rec.InvestorID, in.investorId);
    Put(rec.InstrumentID, in.instrument);
    Put(rec.OrderRef, in.orderRef);
    Put(rec.UserID, in.userId);
    Put(rec.ExchangeID, in.exchange);
    rec.OrderPriceType = in.priceType;
    rec.Direction = in.direction;
    rec.CombOffsetFlag[0] = in.offset;
    rec.CombHedgeFlag[0] = in.hedge;
    Put(rec.LimitPrice, pendingText_);  // the text as it came
    rec.VolumeTotalOriginal = in.volume;
    rec.TimeCondition = in.timeCondition;
    rec.VolumeCondition = in.volumeCondition;
    rec.MinVolume = in.minVolume;
    rec.ContingentCondition = in.contingentCondition;
    rec.ForceCloseReason = in.forceCloseReason;
    rec.RequestID = in.requestId;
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
