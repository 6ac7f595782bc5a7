// Sell-side strategies: strategies that other strategies use as their broker.
// A sell-side strategy is at once a strategy, a trade provider and a
// market-data provider (the two provider bases share one virtual connection
// provider). Strategies given a sell-side strategy as provider subscribe
// instruments from it and send orders to it; it answers with market data of
// its own making and decides what to do with each order.
//
// CSellSideStrategy is the general form. CSellSideInstrumentStrategy serves
// user-defined spread instruments: it creates one instance per subscribed
// spread (CreateInstance) and keeps it as a child. CSellSideInstrumentStragegyImpl
// is such an instance: it computes the spread's quote from its legs' latest
// quotes and publishes it as ticks of the spread instrument, dispatched on the
// thread of the leg tick, inside the leg tick's handling.
//
// Provider set-up at construction: client type 11, kind 9, connection status
// 4 (connected and ready), a provider id from the process-wide counter and an
// owned connection description of client type 11.
//
// The virtual connection-provider base is built by the most derived class:
// a class deriving from one of these names it in its constructor's
// initialiser list, `Dealcore::CConnectionProvider(Dealcore::ctSellSide)`,
// before the direct base.
//
// Not copyable (strategies and trade providers are not). The destructor takes
// the strategy out of the framework's provider registries (and with them out
// of every session and strategy that holds it as provider); instances are
// deleted once, as children.
//
// Locks: the instance map is guarded by its own mutex, never held across a
// call into an instance, the instrument manager or a dispatch. A spread tick
// re-enters the tick fan-out; no lock of this class is held across it.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/TimePoint.h"
#include "Plotwork/Strategy/Strategy.h"

namespace Zelv::Util {
class CMsg;
}
namespace Zelv::Dealcore {
class CDepthMarketData;
class CExecutionCommond;
class CInstrument;
class CSubscribeInstrument;
}  // namespace Zelv::Dealcore

namespace Zelv::Plotwork {

class CSpreadInstrument;

class CSellSideStrategy : public CStrategy, public Dealcore::CMarketDataProvider, public Dealcore::CTradeProvider {
 public:
  CSellSideStrategy(CStrategySession* pStrategySession, std::string name);
  CSellSideStrategy(const CSellSideStrategy&) = delete;
  CSellSideStrategy& operator=(const CSellSideStrategy&) = delete;
  // Leaves the framework's provider registries, then frees its connection
  // description.
  ~CSellSideStrategy() override;

  // The own provider when set, connected (status 4) and not itself a
  // sell-side strategy (client type 11); otherwise null. No fallback to the
  // session's providers.
  Dealcore::CTradeProvider* GetTradeProvider() override;
  Dealcore::CMarketDataProvider* GetMarketDataProvider() override;

  // --- the sell-side operations ----------------------------------------------------
  virtual void OnSubscribe(Dealcore::CInstrument* pInstrument);  // nothing here
  virtual bool OnSendCommond(Dealcore::CExecutionCommond* pCommond);     // false here
  virtual bool OnCancelCommond(Dealcore::CExecutionCommond* pCommond);   // false here
  virtual bool OnReplaceCommond(Dealcore::CExecutionCommond* pCommond);  // false here
  // Both hand the message to the framework's message buffer for dispatch on
  // the calling thread (freed afterwards by the ownership rule). A tick (78)
  // then travels like any tick: bar factory, quote manager, strategies. A
  // report (69) handled inside another report's handling delivers only its
  // own order events.
  virtual void EmitNewMarketData(Util::CMsg* pMsg);
  virtual void EmitExecutionReport(Util::CMsg* pMsg);

  // --- market-data provider -----------------------------------------------------------
  // Subscription by set or by code is not served: the assertion "false".
  void Subscribe(Dealcore::CSubscribeInstrument* pSet) override;
  void Subscribe(Dealcore::CInstrumentLongCode& code) override;
  void Subscribe(Dealcore::CInstrument* pInstrument) override;  // nothing here
  void UnSubscribe(std::vector<std::string>& ids) override;     // nothing
  void UnSubscribe(std::string id) override;                    // nothing

  // --- trade provider ------------------------------------------------------------------
  // By the command kind: new order OnSendCommond, cancel OnCancelCommond,
  // replace OnReplaceCommond, answering its result; any other kind (or a
  // null command) false.
  bool Send(Dealcore::CExecutionCommond* pCommond) override;
  bool Replace(Dealcore::COrder* pOld, Dealcore::COrder* pNew, Dealcore::ReplaceOrderMethod* pMethod) override;  // false
  int GetMaxHand(int instrumentId, bool bOpen) override;  // 0
  bool Request(int nType, char* pData) override;          // false
  // Forwarded to the strategy's own trade provider; false without one.
  bool GetTradingAccount(Dealcore::CTradingAccount& account) override;
  bool GetPosition(int instrumentId, int direction, std::vector<Dealcore::CPosition>& out) override;
  bool GetPosition(std::vector<Dealcore::CPosition>& out) override;
  bool GetPositionDetail(int instrumentId, std::vector<Dealcore::CPositionDetail>& out) override;
  bool GetPositionDetail(std::vector<Dealcore::CPositionDetail>& out) override;
  bool GetOrder(int instrumentId, int status, std::vector<Dealcore::COrder>& out) override;
  bool GetTrade(int instrumentId, std::vector<Dealcore::CTrade>& out) override;
  bool GetNoTradeOrder(int instrumentId, std::vector<Dealcore::COrder>& out) override;
  bool GetExchange(std::vector<Dealcore::CExchange>& out) override;
  bool GetInstrument(std::string instrumentId, std::vector<Dealcore::CInstrument*>& out, bool bAll) override;

  // --- connection provider -----------------------------------------------------------------
  int Connect(Dealcore::CConnectionInfo* pInfo) override;  // status 4, answers 0
  void DisConnect() override;                              // status 6

  // The strategy's own order functions stay reachable beside the provider
  // operations of the same names.
  using CStrategyBase::GetMaxHand;
  using CStrategyBase::Replace;
  using CStrategyBase::Send;
};

class CSellSideInstrumentStrategy : public CSellSideStrategy {
 public:
  CSellSideInstrumentStrategy(CStrategySession* pStrategySession, std::string name);
  // Empties the instance map; the instances are deleted as children.
  ~CSellSideInstrumentStrategy() override;

  // A null command, or one whose order has a negative instrument id or no
  // instance for that id: false; otherwise the three-way choice on that
  // instance.
  bool Send(Dealcore::CExecutionCommond* pCommond) override;
  // A spread ('='): its instance (made by CreateInstance on the first
  // subscription, entered in the instrument manager, started once as a
  // child) gets OnSubscribe. A leg of a spread held by the instrument
  // manager: the same for its parent spread. Anything else: nothing.
  void Subscribe(Dealcore::CInstrument* pInstrument) override;
  using CSellSideStrategy::Subscribe;

  // Makes the instance that quotes one spread (a CSellSideInstrumentStrategy
  // or a class derived from it; anything else is freed unused).
  virtual CStrategyBase* CreateInstance(CStrategySession* pStrategySession, std::string name) = 0;

  // The instance serving that spread id, or null.
  CStrategyBase* GetSpreadStrategy(int nSpreadId) const;
  std::size_t GetSpreadStrategyCount() const;

  CSpreadInstrument* m_pSpreadInstrument;  // lent; in an instance, the spread it quotes
  std::map<int, CStrategyBase*> m_mapSpreadStrategy;  // spread id -> instance; guarded by m_spreadMutex

 protected:
  mutable std::mutex m_spreadMutex;
};

class CSellSideInstrumentStragegyImpl : public CSellSideInstrumentStrategy {
 public:
  CSellSideInstrumentStragegyImpl(CStrategySession* pStrategySession, std::string name);
  ~CSellSideInstrumentStragegyImpl() override;

  // The instance's instrument set becomes the spread's legs (or the
  // instrument itself when it is no spread).
  void OnSubscribe(Dealcore::CInstrument* pInstrument) override;
  // Running, the broker positions of the own instruments only (no
  // instrument is added), OnStrategyStart, then the legs subscribed (which
  // enters the instance with its parent for their ticks) and the children
  // started.
  void DoStart() override;
  // Every command is accepted and nothing else is done: a derived class
  // supplies the matching or routing of orders.
  bool OnSendCommond(Dealcore::CExecutionCommond* pCommond) override;
  bool OnCancelCommond(Dealcore::CExecutionCommond* pCommond) override;
  bool OnReplaceCommond(Dealcore::CExecutionCommond* pCommond) override;
  // A leg tick: once every leg has ticked, one spread tick per leg tick,
  // when MakeSpreadQuote answers true.
  void OnMarketData(Dealcore::CDepthMarketData* pTick) override;
  // The spread's quote from the legs' latest quotes by weight (a leg of
  // weight <= 0 has its sides swapped); volumes are the smallest leg volumes
  // of the matching sides. False, and no quote, while a leg has no latest
  // tick or its last, bid 1 or ask 1 price is not present.
  virtual bool MakeSpreadQuote(Dealcore::CDepthMarketData* pRecord);

  bool m_bAllLegQuoted;                          // every leg has ticked once
  std::map<int, Util::CTimePoint> m_mapLegTime;  // leg instrument id -> time of its last tick

 private:
  void SyncOwnPositions();
};

}  // namespace Zelv::Plotwork
