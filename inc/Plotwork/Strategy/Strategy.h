// The class strategy modules derive their strategies from: a strategy base
// whose user callbacks all exist and do nothing, so a strategy overrides only
// the callbacks it needs. Not copyable.
#pragma once
#include <string>

#include "Plotwork/Strategy/StrategyBase.h"
#include "Plotwork/Strategy/StrategyInfo.h"

namespace Zelv::Plotwork {

// Each callback that is pure in CStrategyBase needs an empty body here; one added there alone
// would make every strategy class that lacks it abstract.
class CStrategy : public CStrategyBase {
 public:
  CStrategy(CStrategySession* pStrategySession, std::string name);
  // A copy would share the raw pointers to portfolio, instrument set, children and parameters, and
  // both destructors would free them.
  CStrategy(const CStrategy&) = delete;
  CStrategy& operator=(const CStrategy&) = delete;
  ~CStrategy() override;

  // Unlike the callbacks below, this one has a body elsewhere; CSpreadInstrumentStrategy replaces
  // it to create one instance per spread.
  void StrategyInit() override;

  void OnStrategyInit() override {}
  void OnStrategyStart() override {}
  void OnStrategyStop() override {}
  void OnStrategySuspend() override {}
  void OnStrategyResume() override {}
  // An empty hook like the rest: calling it arms no timer, so no OnTimer follows.
  void SetTimer(int, int) override {}
  void OnTimer(int) override {}
  void OnMarketData(Dealcore::CDepthMarketData*) override {}
  void OnBar(Dealcore::CBarData*) override {}
  void OnBarOpen(Dealcore::CBarData*) override {}
  void OnBarSlice(Dealcore::CBarData*) override {}
  void OnSendOrder(Dealcore::COrder*) override {}
  void OnOrderCanceled(Dealcore::COrder*) override {}
  void OnOrderDone(Dealcore::COrder*) override {}
  void OnOrderTraded(Dealcore::COrder*) override {}
  void OnOrderPartTraded(Dealcore::COrder*) override {}
  // The int is the status before the change, not the new one.
  void OnOrderStatusChanged(Dealcore::COrder*, int) override {}
  void OnPendingNewOrder(Dealcore::COrder*) override {}
  void OnNewOrder(Dealcore::COrder*) override {}
  void OnActionOrder(Dealcore::COrder*) override {}
  void OnOrderFailed(Dealcore::COrder*) override {}
  void OnActionOrderFailed(Dealcore::COrder*) override {}
  void OnOrderError(Dealcore::COrder*) override {}
  // Takes the replaced order first, then its replacement, whereas the entry point
  // DoNewReplaceOrder takes a single CReplaceOrder.
  void OnNewReplaceOrder(Dealcore::COrder*, Dealcore::COrder*) override {}
  void OnReplaceOrderCanceled(Dealcore::COrder*) override {}
  void OnReplaceSendNewOrder(Dealcore::COrder*) override {}
  void OnTrade(Dealcore::COrder*, Dealcore::CTrade*) override {}
  void OnExecutionReport(Dealcore::CExecutionReport*) override {}
  void OnTradeConnected(Dealcore::CAccountData*) override {}
  void OnMarketDataConnected(Dealcore::CAccountData*) override {}
  void OnTradeDisconnected(Dealcore::CAccountData*) override {}
  void OnMarketDataDisconnected(Dealcore::CAccountData*) override {}
  void OnTradeReConnected(Dealcore::CAccountData*) override {}
  void OnMarketDataReConnected(Dealcore::CAccountData*) override {}
  // The int here and in OnInstrumentEnd is a provider id, not an instrument id.
  void OnInstrumentBegin(int) override {}
  void OnInstrumentEnd(int) override {}
  void OnInstrumentAdded(Dealcore::CInstrument*) override {}
  void OnInstrumentRemoved(Dealcore::CInstrument*) override {}
  // An override must keep this exact spelling; under another one, without the override keyword, it
  // compiles as a separate function that DoPositionOpend does not reach.
  void OnPositionOpend(CPortfolioPosition*) override {}
  void OnPositionChanged(CPortfolioPosition*) override {}
  void OnPositionClosed(CPortfolioPosition*) override {}
  void OnExchangeStatusChange(Dealcore::CExchangeStatus*) override {}
  void OnError(Dealcore::CErrorMsg*) override {}
  void OnParamChange(CStrategyParameterInfo*) override {}
};

}  // namespace Zelv::Plotwork
