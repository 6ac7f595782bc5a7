// The engine side of every strategy: its book (a portfolio), its run states,
// its instruments and providers, the event entry points (Do...) that decide
// whether an event reaches the strategy's own callbacks (On...) and pass it
// on to child strategies, registered strategies and stops, and the order
// functions a strategy places orders with.
//
// Run state (m_nStatus): 0 running, 1 suspended, 2 stopped (after
// construction). While the state is not 0 every entry point but
// DoParamChange returns at once.
//
// Strategies are not copyable. A strategy owns its portfolio, its instrument
// set, its child strategies and its parameter objects; the destructor frees
// them all and removes the portfolio from the framework's portfolio manager.
//
// Locks: the registries (children, registered strategies, stops, pending
// instruments, parameters, the providers this strategy connected) are guarded
// by one mutex that is never held across a callback; walks over them use a
// snapshot.
//
// ---- For strategy authors: the callbacks --------------------------------------
//
// Threads. One strategy's callbacks never run on two threads at once:
// - OnStrategyInit and OnStrategyStart run on the thread that starts the
//   strategy (the scenario's StartStrategy: the module's start-up code, the
//   terminal's user-interface thread, the example program's main thread).
//   The session is not serving events yet: no tick, bar or report reaches
//   the strategy meanwhile, and position events and stop reports raised on
//   other threads pass it by.
// - OnStrategyStop runs on the thread that stops it (the scenario's
//   StopStrategy), or on the message-manager thread when the strategy stops
//   itself from a callback. Events other threads are handling in the
//   strategy end first; events after that pass it by, and none comes once
//   the stop returns.
// - Everything else runs on the framework's message-manager thread: ticks,
//   bars, execution reports and the order events they raise (new, canceled,
//   done, traded, part traded, status changed, failed for a rejected order,
//   cancel failed for a refused cancel), OnOrderError (the broker refused
//   the insert; order-failed follows), trades, position events, connection
//   and exchange-status events, instrument-list begin and end, OnError and
//   the stop reports (DoStopChangeStatus).
// - Except the events of the send and cancel roads themselves: OnSendOrder,
//   OnPendingNewOrder, and an order-failed or cancel-failed raised because
//   the order or cancel was refused before it reached the broker, run on
//   the thread that called the order function (the message-manager thread
//   when the strategy sends from its callbacks).
// Bars may be requested from any thread (CScenario::AddBar and the
// instrument manager's AddBar): the bar factory is changed on the
// message-manager thread, so a bar asked for in OnStrategyStart comes with
// the ticks after it.
//
// Pointers handed to a callback:
// - The tick, bar, execution report, trade, account, exchange-status and
//   error records live in the message being handled: valid during the
//   callback only; copy what is kept.
// - The order of OnSendOrder, OnPendingNewOrder, OnOrderError and of the
//   order-failed that follows a refused insert is the order the order
//   function answered (the order manager's, valid until the framework is
//   destroyed; it follows every report). The order of the events raised by a
//   broker report (new, canceled, done, traded, part traded, status changed,
//   failed, cancel failed, OnTrade) is the report's copy: valid during the
//   callback only.
// - A CPortfolioPosition belongs to the strategy's portfolio and lives as
//   long as the strategy. A CStop is the author's (AddStop only lends it).
//
// Never raised by the framework on a strategy: OnNewReplaceOrder,
// OnReplaceOrderCanceled and OnReplaceSendNewOrder (replacement events reach
// no strategy), OnActionOrder (no cancel-sent event), OnStrategySuspend and
// OnStrategyResume (suspending is not built), SetTimer and OnTimer (no
// strategy timer), OnBarSlice, OnInstrumentAdded, OnInstrumentRemoved and
// OnParamChange.
//
// The book. At start the portfolio takes the trade provider's positions:
// the account's earlier positions are in GetLongPosition, GetShortPosition
// and GetNetPosition from the first tick on, not only this strategy's own
// fills (count your own lots from OnTrade when that matters). Every
// instrument the account holds a position in joins the strategy's
// instruments, so OnMarketData also sees ticks of the account's other
// instruments: test the tick's instrument id. OnExecutionReport sees the
// reports of every strategy's orders on the session's trade providers (test
// the order's m_nStrategyID); orders without a strategy id (manual ones, or
// orders sent elsewhere) reach no strategy.
//
// Stops report through DoStopChangeStatus (override it; the base does
// nothing), on the thread that changed the stop's status: an armed stop
// (the constructor with type, mode, amount and ticks) and Connect report
// status 1 at once, before they return, so DoStopChangeStatus may run
// before the stop is registered with AddStop; a trigger on a tick reports 2
// on the message-manager thread, once; Cancel reports 3. The stop's
// distance is m_dAmount (a price amount for mode 0, a fraction of the
// reference for mode 1); the tick count of the armed stop does not set it:
// it only moves m_dTrackPrice, with m_nPriceSource 3.
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Dealcore {
class CAccountData;
class CBarData;
class CDepthMarketData;
class CErrorMsg;
class CExchangeStatus;
class CExecutionReport;
class CInstrument;
class CMarketDataProvider;
class COrder;
class CProvider;
class CReplaceOrder;
class CTrade;
class CTradeProvider;
class ReplaceOrderMethod;
}  // namespace Zelv::Dealcore

namespace Zelv::Plotwork {

class CFramework;
class CInnerFunc;
class CPortfolio;
class CPortfolioPosition;
class CStop;
class CStrategyBase;
class CStrategyParameterInfo;
class CStrategySession;
class CStrategySessionManager;

// The ids of a strategy's instruments, in the order of adding.
class CStrategyInstrument {
 public:
  // Empty, room for 30 ids.
  explicit CStrategyInstrument(CStrategyBase* pStrategy);
  CStrategyInstrument(const CStrategyInstrument& other) = default;
  CStrategyInstrument& operator=(const CStrategyInstrument& other) = default;
  virtual ~CStrategyInstrument();

  // A negative id: the assertion "false" and false; an id already held:
  // false; otherwise appended, true.
  bool Add(int nId);
  bool Contains(int nId) const;
  // Removes every occurrence; always true.
  bool Remove(int nId);
  void Clear();

  std::vector<int> m_vecInstrumentId;
  CStrategyBase* m_pStrategy;  // lent
};

class CStrategyBase {
 public:
  enum ERunStatus { rsRunning = 0, rsSuspended = 1, rsStopped = 2 };

  // A null session reports "pStrategySession != NULL". Takes the next id of
  // the process-wide strategy counter (first 0), makes its portfolio and
  // enters it in the framework's portfolio manager.
  CStrategyBase(CStrategySession* pStrategySession, std::string name);
  CStrategyBase(const CStrategyBase&) = delete;
  CStrategyBase& operator=(const CStrategyBase&) = delete;

  // --- the virtual table, in order ------------------------------------------
  // Deletes the children, the instrument set, the parameters, and removes and
  // deletes the portfolio.
  virtual ~CStrategyBase();
  virtual void StrategyInit();
  virtual void DoStart();
  virtual void DoStop();
  virtual void DoSusPend();
  virtual void DoResume();
  virtual void DoMarketData(Dealcore::CDepthMarketData* pTick);
  virtual void DoBar(Dealcore::CBarData* pBar);
  virtual void DoBarOpen(Dealcore::CBarData* pBar);
  virtual void DoBarSlice(Dealcore::CBarData* pBar);
  virtual void DoSendOrder(Dealcore::COrder* pOrder);
  virtual void DoOrderCanceled(Dealcore::COrder* pOrder);
  virtual void DoOrderDone(Dealcore::COrder* pOrder);
  virtual void DoOrderTraded(Dealcore::COrder* pOrder);
  virtual void DoOrderPartTraded(Dealcore::COrder* pOrder);
  virtual void DoOrderStatusChanged(Dealcore::COrder* pOrder, int nPreviousStatus);
  virtual void DoPendingNewOrder(Dealcore::COrder* pOrder);
  virtual void DoNewOrder(Dealcore::COrder* pOrder);
  virtual void DoActionOrder(Dealcore::COrder* pOrder);
  virtual void DoOrderFailed(Dealcore::COrder* pOrder);
  virtual void DoActionOrderFailed(Dealcore::COrder* pOrder);
  virtual void DoOrderError(Dealcore::COrder* pOrder);
  virtual void DoNewReplaceOrder(Dealcore::CReplaceOrder* pReplace);
  virtual void DoReplaceOrderCanceled(Dealcore::COrder* pOrder);
  virtual void DoReplaceSendNewOrder(Dealcore::COrder* pOrder);
  virtual void DoTrade(Dealcore::COrder* pOrder, Dealcore::CTrade* pTrade);
  virtual void DoExecutionReport(Dealcore::CExecutionReport* pReport);
  virtual void DoStopChangeStatus(CStop* pStop);  // nothing here
  virtual void DoPositionOpend(CPortfolioPosition* pPosition);
  virtual void DoPositionChanged(CPortfolioPosition* pPosition);
  virtual void DoPositionClosed(CPortfolioPosition* pPosition);
  virtual void DoExchangeStatusChange(Dealcore::CExchangeStatus* pStatus);
  virtual void DoTradeConnected(Dealcore::CAccountData* pAccount);
  virtual void DoMarketDataConnected(Dealcore::CAccountData* pAccount);
  virtual void DoTradeDisconnected(Dealcore::CAccountData* pAccount);
  virtual void DoMarketDataDisconnected(Dealcore::CAccountData* pAccount);
  virtual void DoTradeReConnected(Dealcore::CAccountData* pAccount);
  virtual void DoMarketDataReConnected(Dealcore::CAccountData* pAccount);
  virtual void DoInstrumentBegin(int nProviderId);
  virtual void DoInstrumentEnd(int nProviderId);
  virtual void DoInstrumentAdded(Dealcore::CInstrument* pInstrument);
  virtual void DoInstrumentRemoved(Dealcore::CInstrument* pInstrument);
  virtual void DoError(Dealcore::CErrorMsg* pError);
  // One line to the framework's log, never used as a format.
  virtual void PrintLine(std::string text);
  virtual void DoParamChange(CStrategyParameterInfo* pParameter);

  // The user callbacks: pure here, empty in CStrategy.
  virtual void OnStrategyInit() = 0;
  virtual void OnStrategyStart() = 0;
  virtual void OnStrategyStop() = 0;
  virtual void OnStrategySuspend() = 0;
  virtual void OnStrategyResume() = 0;
  virtual void SetTimer(int nTimerId, int nInterval) = 0;
  virtual void OnTimer(int nTimerId) = 0;
  virtual void OnMarketData(Dealcore::CDepthMarketData* pTick) = 0;
  virtual void OnBar(Dealcore::CBarData* pBar) = 0;
  virtual void OnBarOpen(Dealcore::CBarData* pBar) = 0;
  virtual void OnBarSlice(Dealcore::CBarData* pBar) = 0;
  virtual void OnSendOrder(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderCanceled(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderDone(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderTraded(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderPartTraded(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderStatusChanged(Dealcore::COrder* pOrder, int nPreviousStatus) = 0;
  virtual void OnPendingNewOrder(Dealcore::COrder* pOrder) = 0;
  virtual void OnNewOrder(Dealcore::COrder* pOrder) = 0;
  virtual void OnActionOrder(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderFailed(Dealcore::COrder* pOrder) = 0;
  virtual void OnActionOrderFailed(Dealcore::COrder* pOrder) = 0;
  virtual void OnOrderError(Dealcore::COrder* pOrder) = 0;
  virtual void OnNewReplaceOrder(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement) = 0;
  virtual void OnReplaceOrderCanceled(Dealcore::COrder* pOrder) = 0;
  virtual void OnReplaceSendNewOrder(Dealcore::COrder* pOrder) = 0;
  virtual void OnTrade(Dealcore::COrder* pOrder, Dealcore::CTrade* pTrade) = 0;
  virtual void OnExecutionReport(Dealcore::CExecutionReport* pReport) = 0;
  virtual void OnTradeConnected(Dealcore::CAccountData* pAccount) = 0;
  virtual void OnMarketDataConnected(Dealcore::CAccountData* pAccount) = 0;
  virtual void OnTradeDisconnected(Dealcore::CAccountData* pAccount) = 0;
  virtual void OnMarketDataDisconnected(Dealcore::CAccountData* pAccount) = 0;
  virtual void OnTradeReConnected(Dealcore::CAccountData* pAccount) = 0;
  virtual void OnMarketDataReConnected(Dealcore::CAccountData* pAccount) = 0;
  virtual void OnInstrumentBegin(int nProviderId) = 0;
  virtual void OnInstrumentEnd(int nProviderId) = 0;
  virtual void OnInstrumentAdded(Dealcore::CInstrument* pInstrument) = 0;
  virtual void OnInstrumentRemoved(Dealcore::CInstrument* pInstrument) = 0;
  virtual void OnPositionOpend(CPortfolioPosition* pPosition) = 0;
  virtual void OnPositionChanged(CPortfolioPosition* pPosition) = 0;
  virtual void OnPositionClosed(CPortfolioPosition* pPosition) = 0;
  virtual void OnExchangeStatusChange(Dealcore::CExchangeStatus* pStatus) = 0;
  virtual void OnError(Dealcore::CErrorMsg* pError) = 0;
  virtual void OnParamChange(CStrategyParameterInfo* pParameter) = 0;

  // Own provider when set and connected (status 4), else the session's
  // default (GetTradeProvider(-1)).
  virtual Dealcore::CTradeProvider* GetTradeProvider();
  // Own provider when set and connected; else the session's market-data
  // provider of the trade provider's user; else the session's first.
  virtual Dealcore::CMarketDataProvider* GetMarketDataProvider();

  // --- identity and state ----------------------------------------------------
  int GetStrategyId() const { return m_nStrategyId; }
  int GetStatus() const { return m_nStatus.load(); }
  bool IsRunning() const { return m_nStatus.load() == rsRunning; }
  const std::string& GetName() const { return m_strName; }
  CPortfolio* GetPortfolio() const { return m_pPortfolio; }
  CStrategyInstrument* GetStrategyInstrument() const { return m_pStrategyInstrument; }
  CStrategySession* GetStrategySession() const { return m_pStrategySession; }
  CFramework* GetFramework() const { return m_pFramework; }
  CStrategyBase* GetParent() const { return m_pParent; }
  // When the session's strategy is this strategy, the session's Stop;
  // otherwise Stop.
  void StrategyStop();
  // Resuming is not built: these do nothing.
  void StrategySusPend() {}
  void StrategyResume() {}

  // --- instruments ------------------------------------------------------------
  bool AddInstrument(Dealcore::CInstrument* pInstrument);
  bool AddInstrument(int nInstrumentId);
  // Instrument id first, then exchange id. Not yet known: false, kept as a
  // pending instrument and retried by _AddInstrument.
  bool AddInstrument(const std::string& instrumentId, const std::string& exchangeId);
  void AddInstrument(const std::vector<int>& ids);
  void AddInstrument(const std::vector<Dealcore::CInstrumentLongCode>& codes);
  void AddInstrument(const std::vector<Dealcore::CInstrument*>& instruments);
  // The id into the set only: no position, no subscription.
  void AddInstrumentId(Dealcore::CInstrument* pInstrument);
  // Retries the pending instruments (after an instrument query ended), then
  // the children's.
  void _AddInstrument();
  // Pending instruments by long-code text (for tests and tools).
  std::map<std::string, Dealcore::CInstrumentLongCode> GetPendingInstruments() const;

  // --- subscriptions and providers --------------------------------------------
  void StrategySubscribe(Dealcore::CInstrument* pInstrument);
  // Registers pStrategy with this strategy for the ids (once per instrument),
  // subscribes them, enters pStrategy as a child when absent, and asks the
  // parent to do the same with this strategy.
  void StrategySubscribe(CStrategyBase* pStrategy, CStrategyInstrument* pIds, int nStrategyId);
  void SubscribeAll(int nProviderId);
  Dealcore::CTradeProvider* GetTradeProviderById(int nProviderId);
  int GetTradeProviderId(int nId);
  int GetMarketDataProviderId(int nId);
  void SetTradeProvider(Dealcore::CTradeProvider* pProvider);
  void SetMarketDataProvider(Dealcore::CMarketDataProvider* pProvider);
  // Whether this strategy's own Connect call brought the provider up.
  bool ConnectedByThisStrategy(int nProviderId) const;
  // A provider that is going away: cleared wherever this strategy and its
  // descendants hold it as their own trade or market-data provider.
  void ForgetProvider(Dealcore::CProvider* pProvider);
  // The same for this strategy alone.
  void ForgetOwnProvider(Dealcore::CProvider* pProvider);

  // --- children and stops -------------------------------------------------------
  // The child takes this strategy's session, parent and run state; it is
  // entered once (the strategy owns it). While this strategy runs the child
  // is subscribed and started (the two-argument form starts only when asked).
  void AddStrategy(CStrategyBase* pChild);
  void AddStrategy(CStrategyBase* pChild, bool bStart);
  // Not owned. A null stop or one without an instrument: "false".
  void AddStop(CStop* pStop);
  // Takes every entry of the stop out of the registry (a stop's destructor
  // calls it); walks under way skip it from then on.
  void RemoveStop(CStop* pStop);
  // Registered strategies for an instrument (snapshot, for tests and tools).
  std::vector<CStrategyBase*> GetInstrumentStrategies(int nInstrumentId) const;
  std::vector<CStrategyBase*> GetChildren() const;

  // --- parameters ----------------------------------------------------------------
  // An empty name does nothing; an existing entry is overwritten field by
  // field. The parameter objects are freed with the strategy.
  void AddParameter(const std::string& name, int nType, void* pValue, const std::string& description);
  CStrategyParameterInfo* GetParameter(const std::string& name) const;
  std::size_t GetParameterCount() const;

  // --- order functions ----------------------------------------------------------
  // Sending forms (exchange id first, then instrument id): a negative
  // provider id means the strategy's trade provider; a negative open/close
  // means '/' (split by the order manager). Answer the order (the order
  // manager's from then on), null when refused; for a split, the first part
  // that was sent, null when none was.
  Dealcore::COrder* Buy(const std::string& exchangeId, const std::string& instrumentId, double qty, int openClose,
                        const std::string& text = "", int providerId = -1);
  Dealcore::COrder* BuyLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                             double limitPrice, int openClose, const std::string& text = "", int providerId = -1);
  Dealcore::COrder* BuyStop(const std::string& exchangeId, const std::string& instrumentId, double qty,
                            double stopPrice, int openClose, const std::string& text = "", int providerId = -1);
  Dealcore::COrder* BuyStopLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                 double stopPrice, double limitPrice, int openClose, const std::string& text = "",
                                 int providerId = -1);
  Dealcore::COrder* Sell(const std::string& exchangeId, const std::string& instrumentId, double qty, int openClose,
                         const std::string& text = "", int providerId = -1);
  Dealcore::COrder* SellLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                              double limitPrice, int openClose, const std::string& text = "", int providerId = -1);
  Dealcore::COrder* SellStop(const std::string& exchangeId, const std::string& instrumentId, double qty,
                             double stopPrice, int openClose, const std::string& text = "", int providerId = -1);
  Dealcore::COrder* SellStopLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                  double stopPrice, double limitPrice, int openClose, const std::string& text = "",
                                  int providerId = -1);
  // Id-keyed sending forms: an unknown instrument id answers null.
  Dealcore::COrder* Buy(int instrumentId, double qty, int openClose, const std::string& text = "",
                        int providerId = -1);
  Dealcore::COrder* BuyLimit(int instrumentId, double qty, double limitPrice, int openClose,
                             const std::string& text = "", int providerId = -1);
  Dealcore::COrder* BuyStop(int instrumentId, double qty, double stopPrice, int openClose,
                            const std::string& text = "", int providerId = -1);
  Dealcore::COrder* BuyStopLimit(int instrumentId, double qty, double stopPrice, double limitPrice, int openClose,
                                 const std::string& text = "", int providerId = -1);
  Dealcore::COrder* Sell(int instrumentId, double qty, int openClose, const std::string& text = "",
                         int providerId = -1);
  Dealcore::COrder* SellLimit(int instrumentId, double qty, double limitPrice, int openClose,
                              const std::string& text = "", int providerId = -1);
  Dealcore::COrder* SellStop(int instrumentId, double qty, double stopPrice, int openClose,
                             const std::string& text = "", int providerId = -1);
  Dealcore::COrder* SellStopLimit(int instrumentId, double qty, double stopPrice, double limitPrice, int openClose,
                                  const std::string& text = "", int providerId = -1);
  // Building forms: an unsent order with provider id -1 and a fresh order id;
  // it belongs to the caller.
  Dealcore::COrder* BuyOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                             int openClose, const std::string& text = "");
  Dealcore::COrder* BuyLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                  double limitPrice, int openClose, const std::string& text = "");
  Dealcore::COrder* BuyStopOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                 double stopPrice, int openClose, const std::string& text = "");
  Dealcore::COrder* BuyStopLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                      double stopPrice, double limitPrice, int openClose,
                                      const std::string& text = "");
  Dealcore::COrder* SellOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                              int openClose, const std::string& text = "");
  Dealcore::COrder* SellLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                   double limitPrice, int openClose, const std::string& text = "");
  Dealcore::COrder* SellStopOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                  double stopPrice, int openClose, const std::string& text = "");
  Dealcore::COrder* SellStopLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                       double stopPrice, double limitPrice, int openClose,
                                       const std::string& text = "");
  Dealcore::COrder* BuyOrder(int instrumentId, double qty, int openClose, const std::string& text = "");
  Dealcore::COrder* BuyLimitOrder(int instrumentId, double qty, double limitPrice, int openClose,
                                  const std::string& text = "");
  Dealcore::COrder* BuyStopOrder(int instrumentId, double qty, double stopPrice, int openClose,
                                 const std::string& text = "");
  Dealcore::COrder* BuyStopLimitOrder(int instrumentId, double qty, double stopPrice, double limitPrice,
                                      int openClose, const std::string& text = "");
  Dealcore::COrder* SellOrder(int instrumentId, double qty, int openClose, const std::string& text = "");
  Dealcore::COrder* SellLimitOrder(int instrumentId, double qty, double limitPrice, int openClose,
                                   const std::string& text = "");
  Dealcore::COrder* SellStopOrder(int instrumentId, double qty, double stopPrice, int openClose,
                                  const std::string& text = "");
  Dealcore::COrder* SellStopLimitOrder(int instrumentId, double qty, double stopPrice, double limitPrice,
                                       int openClose, const std::string& text = "");

  // Sends an order the caller built: its provider must be held connected by
  // the session (else false, the order stays the caller's); refused by the
  // order manager: false and the order is freed.
  bool Send(Dealcore::COrder* pOrder);
  bool Cancel(Dealcore::COrder* pOrder);
  int CancelAll(bool bAllStrategies);
  void CancelAll(const std::string& exchangeId, const std::string& instrumentId, bool bAllStrategies);
  bool Replace(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement, Dealcore::ReplaceOrderMethod* pMethod);
  bool Replace(Dealcore::COrder* pOrder);
  bool Replace(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement);
  bool Replace(Dealcore::COrder* pOrder, Dealcore::ReplaceOrderMethod* pMethod);
  void ClosePosition(int) {}
  void ClosePosition(int, int) {}
  void ClosePosition(int, int, double) {}
  void CloseAllPosition(int) {}
  int GetMaxHand(int nProviderId, int nInstrumentId, bool bOpen);

  // --- position and order queries -------------------------------------------------
  int GetPortfolioId() const;
  bool HasPosition(int nInstrumentId) const;
  bool HasLongPosition(int nInstrumentId) const;
  bool HasShortPositionById(int nInstrumentId) const;
  double GetNetPosition(int nInstrumentId) const;
  double GetLongPosition(int nInstrumentId) const;
  double GetShortPosition(int nInstrumentId) const;
  // Held (short for side '0', long for side '1') minus the lots closing
  // orders hold frozen; never below 0.
  int GetCloseQty(int nInstrumentId, int nSide, int nHedgeFlag);
  bool HasOpenOrderById(int nInstrumentId);
  bool HasCloseOrderById(int nInstrumentId);
  bool HasCloseTodayOrderById(int nInstrumentId);
  bool GetNoTradeOpenOrder(int nInstrumentId, std::vector<Dealcore::COrder>& orders);
  bool GetNoTradeCloseOrder(int nInstrumentId, std::vector<Dealcore::COrder>& orders);
  bool GetNoTradeCloseTodayOrder(int nInstrumentId, std::vector<Dealcore::COrder>& orders);

  // The handlers of messages 54 (pending new) and 62 (order failed) tell the
  // strategy base about every order on the sending thread, before the
  // strategy lookup; an order function that sent an automatic open/close
  // order learns from them which parts reached the trade provider.
  static void NoteSendEvent(int nType, Dealcore::COrder* pOrder);

  // --- what a tick can reach (the session manager's index) --------------------------
  // Moves on whenever any strategy's instruments, stops or registered
  // strategies change.
  static std::uint64_t TickInterestEpoch();
  static void NoteTickInterestChange();
  // Appends the instrument ids whose ticks DoMarketData may act on: the
  // strategy's own, its stops' and its registered strategies'.
  void CollectTickInterest(std::vector<int>& ids) const;
  // DoMarketData is overridden: the strategy takes every tick.
  bool HandlesEveryTick();

  // --- data --------------------------------------------------------------------------
  int m_nStrategyId;
  std::atomic<int> m_nStatus;
  bool m_bInitialized;
  bool m_bEnabled;
  bool m_bReplaceExisting;
  std::string m_strName;
  CFramework* m_pFramework;               // lent
  CStrategySession* m_pStrategySession;   // lent
  CPortfolio* m_pPortfolio;               // owned
  CStrategyBase* m_pParent;               // lent
  Dealcore::CTradeProvider* m_pTradeProvider;            // lent
  Dealcore::CMarketDataProvider* m_pMarketDataProvider;  // lent
  CStrategyInstrument* m_pStrategyInstrument;            // owned
  CInnerFunc* m_pInnerFunc;                              // lent
  std::map<std::string, Dealcore::CInstrumentLongCode> m_mapPendingInstrument;
  std::map<int, std::list<CStrategyBase*>> m_mapInstrumentStrategy;
  std::map<int, CStrategyBase*> m_mapStrategy;            // owned
  std::map<int, std::list<CStop*>> m_mapStop;             // stops lent
  std::map<std::string, CStrategyParameterInfo*> m_mapParameter;  // owned

 protected:
  friend class CStrategySession;
  friend class CStrategySessionManager;

  // DoStop, then the own providers that this strategy's Connect brought up
  // and that are connected are disconnected and removed (shared clients
  // stay connected).
  void Stop();
  // The direct child with that id; null for a negative id or none.
  CStrategyBase* GetStrategyById(int nId) const;
  Dealcore::CTradeProvider* GetStrategyTradeProvider(CStrategyBase* pStrategy, Dealcore::CInstrument* pInstrument);
  Dealcore::CMarketDataProvider* GetStrategyMarketDataProvider(CStrategyBase* pStrategy,
                                                               Dealcore::CInstrument* pInstrument);
  // The session holds a connected trade provider with the order's provider
  // id. A null order or a negative provider id: "false" and false.
  bool _OrderProviderIsConnected(Dealcore::COrder* pOrder);
  // The tick gate: a trade client is ready at connection status 4 with API
  // status 14, 15 or 16; a trade provider that is a strategy is always ready.
  static bool TradeProviderReady(Dealcore::CTradeProvider* pProvider);
  void _RemoveAllStrategy();
  void _SyncPosition();
  // The strategy's own providers as set (null for none), read under the
  // strategy's lock: another thread may change or forget them.
  Dealcore::CTradeProvider* OwnTradeProvider() const;
  Dealcore::CMarketDataProvider* OwnMarketDataProvider() const;

 private:
  // Connects a provider that is neither logged in nor connected, recording
  // that this strategy brought it up.
  void ConnectIfNeeded(Dealcore::CProvider* pProvider, bool bTrade);
  // Releases an own provider on Stop (see Stop).
  void ReleaseOwnProvider(Dealcore::CProvider* pProvider, bool bTrade);
  void SubscribeForStrategy(CStrategyBase* pStrategy, Dealcore::CInstrument* pInstrument);
  Dealcore::COrder* BuildOrder(int providerId, const std::string& exchangeId, const std::string& instrumentId,
                               int side, double qty, int openClose, int priceType, double price, double stopPrice,
                               const std::string& text);
  Dealcore::COrder* SendNew(const std::string& exchangeId, const std::string& instrumentId, int side, double qty,
                            int openClose, int priceType, double price, double stopPrice, const std::string& text,
                            int providerId);
  Dealcore::COrder* BuildNew(const std::string& exchangeId, const std::string& instrumentId, int side, double qty,
                             int openClose, int priceType, double price, double stopPrice, const std::string& text);
  Dealcore::CInstrument* InstrumentById(int nInstrumentId) const;
  CPortfolioPosition* PositionOf(int nInstrumentId) const;
  std::vector<CStrategyBase*> ChildrenSnapshot() const;
  std::vector<CStop*> StopsSnapshot(int nInstrumentId) const;
  // Whether the stop is still registered for the instrument.
  bool HasStop(int nInstrumentId, CStop* pStop) const;
  // The gate and forwarding shared by the order events.
  template <class OnFn, class DoFn, class... Args>
  void OrderEvent(Dealcore::COrder* pOrder, OnFn onFn, DoFn doFn, Args... args);

  // The per-tick provider gate: TradeProviderReady of GetTradeProvider, with
  // the provider's kind found once.
  bool TickProviderReady();
  void NoteBaseTickEntry();

  mutable std::mutex m_mapMutex;        // guards the maps and m_setConnectedByMe
  std::set<int> m_setConnectedByMe;     // provider ids this strategy's Connect brought up
  // Prepared when the maps change, read on every tick without the lock.
  std::atomic<bool> m_bHasStops{false};
  std::atomic<bool> m_bHasInstrumentStrategies{false};
  std::atomic<std::uintptr_t> m_nReadyProvider{0};  // the provider's address and kind
};

}  // namespace Zelv::Plotwork
