// The callbacks the Femas and LTS adapters share: their start-up chains run
// exchanges -> instruments -> positions -> orders -> trades alike, a refused
// login is final, order returns are taken once the order answer is in and
// trade returns once the trade answer is (the returns before are in those
// answers), and a fill that came while the answers arrived has the
// positions (the lots: these brokers answer no details) asked again before
// the chain goes on. Each
// adapter's callback class derives from these with its own vendor callback
// interface and records (R) and keeps its own members; it gives its record
// writer as Writer() and the steps where the brokers differ: what a login
// answer keeps (KeepLogin), the step after the login (AfterLogin) and after
// the trades (AfterTrades).
#pragma once

#include "Venuelink/Primitive/VendorFields.h"
#include "Venuelink/Primitive/ctp/SpiImplBase.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

template <class Derived, class VendorSpi, class R>
class CFtdcTradeSpiBase : public VendorSpi, public CSpiImplBase {
 public:
  void OnFrontConnected() override {
    // A refused login is final: no automatic login on reconnection.
    if (Adapter()->IsLoginFailed()) return;
    Adapter()->ReqUserLogin();
  }
  void OnFrontDisconnected(int) override {
    if (LoseTradeFront(Adapter(), Writer())) ResetFirstFlags();
  }
  void OnRspError(typename R::RspInfo* pRspInfo, int, bool) override { Error(pRspInfo); }
  void OnRspUserLogin(typename R::Login* pRspUserLogin, typename R::RspInfo* pRspInfo, int, bool bIsLast) override {
    if (TakeTradeLogin(Adapter(), Writer(), pRspUserLogin, pRspInfo, bIsLast,
                       [this](const typename R::Login& login) { Self().KeepLogin(login); }))
      Self().AfterLogin();
  }
  void OnRspQryExchange(typename R::Exchange* pExchange, typename R::RspInfo* pRspInfo, int, bool bIsLast) override {
    if (ExchangePart(Adapter(), Writer(), pExchange, pRspInfo, bIsLast)) Adapter()->ReqQryInstrument("");
  }
  void OnRspQryInstrument(typename R::Instrument* pInstrument, typename R::RspInfo* pRspInfo, int,
                          bool bIsLast) override {
    if (InstrumentPart(Adapter(), Writer(), Self().m_bFirstInstrument, pInstrument, pRspInfo, bIsLast,
                       &R::Writer::WriteInstrument, [] {}) &&
        LoggedIn())
      Adapter()->ReqQryInvestorPosition("");
  }
  void OnRspQryInvestorPosition(typename R::Position* pPosition, typename R::RspInfo* pRspInfo, int,
                                bool bIsLast) override {
    CLoginAnswers& answers = Adapter()->Answers();
    const bool again = answers.Asking();
    if (again && Self().m_bFirstPosition) answers.AgainBegins();
    if (!ChainPart(Adapter(), Writer(), Self().m_bFirstPosition, pPosition, pRspInfo, bIsLast,
                   &R::Writer::WritePosition)) {
      if (again && IsErrorInfo(pRspInfo)) AgainAnswered(false);
      return;
    }
    if (again) {
      AgainAnswered(true);
    } else if (LoggedIn() && !answers.TradesAnswered()) {
      // (An answer nobody here asked for after the trade answer is no step
      // of the chain.)
      Adapter()->ReqQryOrder();
    }
  }
  void OnRspQryOrder(typename R::Order* pOrder, typename R::RspInfo* pRspInfo, int, bool bIsLast) override {
    if (!ChainPart(Adapter(), Writer(), Self().m_bFirstOrder, pOrder, pRspInfo, bIsLast, &R::Writer::WriteOrder))
      return;
    Adapter()->Answers().OrdersIn();
    if (LoggedIn()) Adapter()->ReqQryTrade();
  }
  void OnRspQryTrade(typename R::Trade* pTrade, typename R::RspInfo* pRspInfo, int, bool bIsLast) override {
    if (!ChainPart(Adapter(), Writer(), Self().m_bFirstTrade, pTrade, pRspInfo, bIsLast, &R::Writer::WriteTrade))
      return;
    if (Adapter()->Answers().TradesIn(wincompat::NowTicks())) {
      Adapter()->SendLotsQuery();
      return;
    }
    Self().AfterTrades();
  }
  void OnRtnOrder(typename R::Order* pOrder) override {
    TakeReturn(Adapter(), Adapter()->Answers().TakesOrderReturns(),
               [&] { return Writer()->WriteOrderReturn(Adapter(), pOrder); });
  }
  void OnRtnTrade(typename R::Trade* pTrade) override {
    TakeReturn(Adapter(), Adapter()->Answers().TakeTradeReturn(),
               [&] { return Writer()->WriteTradeReturn(Adapter(), pTrade); });
  }

 protected:
  // Message 24 for an error answer (delivered); true when it was one.
  bool Error(typename R::RspInfo* pRspInfo) { return ReportTradeError(Adapter(), Writer(), pRspInfo); }
  bool LoggedIn() const { return Self().m_pAdapter->m_nConnStatus.load() == Dealcore::csLoggedIn; }
  void ResetFirstFlags() {
    Derived& d = Self();
    d.m_bFirstInstrument = d.m_bFirstPosition = d.m_bFirstOrder = d.m_bFirstTrade = true;
  }
  // The positions asked again are in (ok), or their answer was an error
  // (which never advances the start-up chain; lots known wrong are asked
  // again). Lots that were known wrong have the broker's funds asked after
  // them, unless the chain's step after the trades asks them
  // (Derived::kFundsAfterTrades): the funds answer holds the close profit
  // and fees of the fills the book could not place.
  void AgainAnswered(bool ok) {
    const CLoginAnswers::CDone done = Adapter()->Answers().AgainDone(wincompat::NowTicks(), ok);
    if (done.askNow) Adapter()->SendLotsQuery();
    const bool chainGoesOn = ok && done.chainWaits;
    if (chainGoesOn) Self().AfterTrades();
    if (done.fundsAgain && !(chainGoesOn && Derived::kFundsAfterTrades)) Adapter()->ReqQryTradingAccount();
  }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
  auto* Adapter() { return Self().m_pAdapter; }
  auto* Writer() { return Self().Writer(); }
};

// The market-data callbacks the Femas and LTS adapters share: the login at
// every front connection until one is refused, the front's loss, errors,
// the login answer and quotes, all through the adapter's writer.
template <class Derived, class VendorSpi, class R>
class CFtdcMdSpiBase : public VendorSpi, public CSpiImplBase {
 public:
  void OnFrontConnected() override {
    if (Adapter()->IsLoginFailed()) return;
    Adapter()->ReqUserLogin();
  }
  void OnFrontDisconnected(int) override { LoseMdFront(Adapter(), Writer()); }
  void OnRspError(typename R::RspInfo* pRspInfo, int, bool) override {
    if (Writer()) Adapter()->AddMarketDataMsg(Writer()->WriteError(Adapter(), pRspInfo));
  }
  void OnRspUserLogin(typename R::Login* pRspUserLogin, typename R::RspInfo* pRspInfo, int, bool bIsLast) override {
    TakeMdLogin(Adapter(), Writer(), pRspUserLogin, pRspInfo, bIsLast);
  }
  void OnRtnDepthMarketData(typename R::Depth* pDepthMarketData) override {
    if (Writer()) Adapter()->AddMarketDataMsg(Writer()->WriteDepthMarketData(Adapter(), pDepthMarketData));
  }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  auto* Adapter() { return Self().m_pAdapter; }
  auto* Writer() { return Self().Writer(); }
};

}  // namespace Zelv::Venuelink
