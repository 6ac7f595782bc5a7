// Spread strategies: one instance of a strategy per user-defined spread
// instrument (CSpreadInstrument, product class '='). The parent's instrument
// set names spreads; when it is initialised it asks its derived class for one
// instance per spread (named "<parent>(<spread symbol>)"), and each instance
// holds the spread's leg instruments, so it receives their ticks, orders and
// reports. CSpreadInstrumentStrategyImpl turns those events into leg events:
// each callback finds the leg the event belongs to and calls a leg callback.
//
// Life of an instance: OnStrategyInit once, then OnStrategyStart once. An
// instance made before the parent runs starts at the parent's DoStart; one
// made while the parent runs starts right after its OnStrategyInit. The
// position sync of a start takes only the positions of instruments in the
// strategy's own set and adds no instrument.
//
// Instances are owned by the parent and deleted with it; an instance that
// could not be bound is freed at once. Not copyable.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "Plotwork/Strategy/Strategy.h"

namespace Zelv::Dealcore {
class CLeg;
}

namespace Zelv::Plotwork {

class CSpreadInstrument;

class CSpreadInstrumentStrategy : public CStrategy {
 public:
  CSpreadInstrumentStrategy(CStrategySession* pStrategySession, std::string name);
  CSpreadInstrumentStrategy(const CSpreadInstrumentStrategy&) = delete;
  CSpreadInstrumentStrategy& operator=(const CSpreadInstrumentStrategy&) = delete;
  ~CSpreadInstrumentStrategy() override;

  // Parent: one instance per spread id of the instrument set, in order; an
  // id that is not a spread raises the assertion "false", a null instance
  // "pSpreadInstrumentStrategy != NULL". The parent's own OnStrategyInit is
  // not called.
  void StrategyInit() override;
  // As the instrument strategy's: run state 0, the position sync (own
  // instruments only), OnStrategyStart when enabled, then each child
  // subscribed (its leg instruments) and started.
  void DoStart() override;

  // The derived class creates a new instance of its strategy class with that
  // session and name.
  virtual CSpreadInstrumentStrategy* CreateInstance(CStrategySession* pStrategySession, std::string name) = 0;

  // Binds an instance to a spread and adopts it. The instance is the
  // parent's from the call on: a null spread or one without id raises the
  // assertion "false", the instance is freed and the answer is false. An
  // instance that already has a parent, or this strategy itself, is refused
  // (false) and left alone. Each leg's instrument joins the instance's set
  // and gets a position in its portfolio; a leg without instrument or
  // without trade or market-data provider raises the assertion "false" and
  // gets no provider entry and no position. The instance sees
  // OnStrategyInit and, when the parent runs, is subscribed and started.
  bool AddInstance(CSpreadInstrumentStrategy* pInstance, CSpreadInstrument* pSpread);

  // The first main leg of the spread; null without spread, legs or main leg.
  Dealcore::CLeg* GetMainLeg();
  // The first leg of that instrument id; null as above.
  Dealcore::CLeg* GetLeg(int nInstrumentId);
  // The leg whose leg number (m_nLegId) is n; null without spread or legs.
  Dealcore::CLeg* GetLegByIndex(int n);

  // Snapshots of the parent's per-leg provider maps (for derived classes).
  std::map<int, Dealcore::CTradeProvider*> GetLegTradeProviders() const;
  std::map<int, Dealcore::CMarketDataProvider*> GetLegMarketDataProviders() const;

  // In an instance, the spread it trades (lent); null in the parent.
  CSpreadInstrument* m_pSpreadInstrument;
  // In the parent, the providers of each leg's instrument by the leg's
  // m_nLegId; filled for derived classes, not read by the framework.
  std::map<int, Dealcore::CTradeProvider*> m_mapLegTradeProvider;
  std::map<int, Dealcore::CMarketDataProvider*> m_mapLegMarketDataProvider;

 private:
  mutable std::mutex m_legMapMutex;  // guards the two leg maps
};

// An instance that turns leg events into leg callbacks. A class derived from
// it that overrides one of the routed callbacks itself takes the routing
// away for that event.
class CSpreadInstrumentStrategyImpl : public CSpreadInstrumentStrategy {
 public:
  CSpreadInstrumentStrategyImpl(CStrategySession* pStrategySession, std::string name);
  CSpreadInstrumentStrategyImpl(const CSpreadInstrumentStrategyImpl&) = delete;
  CSpreadInstrumentStrategyImpl& operator=(const CSpreadInstrumentStrategyImpl&) = delete;
  ~CSpreadInstrumentStrategyImpl() override;

  // The leg routing (nothing without spread, without legs or without a
  // matching leg).
  void OnMarketData(Dealcore::CDepthMarketData* pTick) override;
  void OnOrderCanceled(Dealcore::COrder* pOrder) override;
  void OnOrderFailed(Dealcore::COrder* pOrder) override;
  void OnOrderError(Dealcore::COrder* pOrder) override;
  void OnNewReplaceOrder(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement) override;
  void OnReplaceOrderCanceled(Dealcore::COrder* pOrder) override;
  void OnReplaceSendNewOrder(Dealcore::COrder* pOrder) override;
  // A fill: OnLegAllTraded when it completes the order, else
  // OnLegPartTraded. A fill without its trade raises the assertion
  // "pReport->m_pTrade" and no leg callback.
  void OnExecutionReport(Dealcore::CExecutionReport* pReport) override;

  // Leg callbacks, empty here.
  virtual void OnLegMarketData(Dealcore::CLeg*, Dealcore::CDepthMarketData*) {}
  virtual void OnLegAllTraded(Dealcore::CLeg*, Dealcore::CTrade*) {}
  virtual void OnLegPartTraded(Dealcore::CLeg*, Dealcore::CTrade*) {}
  virtual void OnLegCanceled(Dealcore::CLeg*, Dealcore::COrder*) {}
  virtual void OnLegNewReplaceOrder(Dealcore::CLeg*, Dealcore::COrder*, Dealcore::COrder*) {}
  virtual void OnLegReplaceOrderCanceled(Dealcore::CLeg*, Dealcore::COrder*) {}
  virtual void OnLegReplaceSendNewOrder(Dealcore::CLeg*, Dealcore::COrder*) {}
  virtual void OnLegOrderError(Dealcore::CLeg*, Dealcore::COrder*) {}
  virtual void OnLegOrderFailed(Dealcore::CLeg*, Dealcore::COrder*) {}
  // Raised by nothing in the framework.
  virtual void OnAllLegTraded() {}
};

}  // namespace Zelv::Plotwork
