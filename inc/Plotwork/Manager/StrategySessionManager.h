// Strategy sessions and the session manager. A session is the run context of
// one top-level strategy: the strategy, the trade and market-data providers
// it may use, a default trade provider and a run status. The session manager
// registers the running sessions and is the fan-out point through which the
// message handlers deliver every event to the strategies.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zelv::Util {
class CMsgQueue;
}
namespace Zelv::Dealcore {
class CAccountData;
class CBarData;
class CConnectionInfo;
class CDepthMarketData;
class CErrorMsg;
class CExchangeStatus;
class CExecutionReport;
class CInstrument;
class CInstrumentLongCode;
class CMarketDataProvider;
class COrder;
class CPosition;
class CProvider;
class CReplaceOrder;
class CSubscribeInstrument;
class CTrade;
class CTradeProvider;
}

namespace Zelv::Plotwork {

class CFramework;
class CPortfolioPosition;
class CRisk;
class CStrategy;
class CStrategyBase;
class CTask;

class CStrategySession {
 public:
  explicit CStrategySession(CFramework* pFramework);
  // Copies the fields (ids, status, lent pointers, provider maps).
  CStrategySession(const CStrategySession& other);
  CStrategySession& operator=(const CStrategySession& other);
  virtual ~CStrategySession();  // providers and strategy are not deleted

  // False without a strategy; when not running: StrategyInit, DoStart,
  // status 0. True. While this thread starts the session, no other thread's
  // fan-out reaches its strategy.
  virtual bool Start();
  // Already stopped: a broken invariant and nothing else. Otherwise the
  // fan-outs of other threads pass the strategy by from now on, those already
  // inside it are waited for, then the strategy's Stop and status 2. A Stop
  // while another thread is stopping the session returns at once.
  virtual void Stop();
  virtual bool SusPend();  // false
  virtual bool Resume();   // false

  void AddRisk(CRisk*) {}
  void AddTask(CTask*) {}
  void AddInstrument(std::string, std::string) {}

  // Sets the parameter and starts the session through the session manager.
  void StartSession(int nParam);
  bool IsRunning() const;
  // Another thread is starting or stopping the session: its strategy takes
  // no callback on this thread now.
  bool InTransitionElsewhere() const;
  int GetStatus() const { return m_nStatus.load(); }
  int GetSessionId() const { return m_nSessionId.load(); }
  // Only while stopped and for a non-null strategy; the strategy's session
  // becomes this one.
  void SetStrategy(CStrategy* pStrategy);
  CStrategy* GetStrategy() const { return m_pStrategy; }

  void AddTradeProvider(Dealcore::CTradeProvider* pProvider, bool bDefault, bool bConnect);
  void AddMarketDataProvider(Dealcore::CMarketDataProvider* pProvider, bool bConnect);
  // Negative id: the default trade provider whatever its status, else the
  // first connected one in ascending id; otherwise the provider with that id
  // when connected.
  Dealcore::CTradeProvider* GetTradeProvider(int nId);
  Dealcore::CMarketDataProvider* GetMarketDataProvider(int nId);
  Dealcore::CTradeProvider* GetDefaultTradeProvider() const;
  bool ContainTradeProvider(int nId);
  bool ContainMarketDataProvider(int nId);
  Dealcore::CMarketDataProvider* GetMarketDataByUser(Dealcore::CConnectionInfo* pInfo);
  // A provider that is going away leaves the maps, the default and the
  // strategy (with its children).
  void ForgetProvider(Dealcore::CProvider* pProvider);
  // The same for the maps and the default only.
  void ForgetProviderInMaps(Dealcore::CProvider* pProvider);
  // A new trade client connected with a copy of the info; not entered in the
  // session's maps. Null when the client could not connect.
  Dealcore::CTradeProvider* ConnectDurozEvovar(Dealcore::CConnectionInfo* pInfo);
  Dealcore::CMarketDataProvider* ConnectMarketDataClient(Dealcore::CConnectionInfo* pInfo,
                                                         Dealcore::CSubscribeInstrument* pSubscribe);
  // Drop the provider from the session's map, then remove it from the
  // framework's registry (which disconnects and deletes it).
  bool DisconnDurozEvovar(Dealcore::CTradeProvider* pProvider);
  bool DisconnMarketDataClient(Dealcore::CMarketDataProvider* pProvider);

  // The strategy itself or its child registered under that id.
  CStrategyBase* GetStrategyById(int nId);

  bool AddSubscribe(int nProviderId, Dealcore::CInstrumentLongCode& code);
  bool AddSubscribe(int nProviderId, Dealcore::CInstrument* pInstrument);
  bool AddQueryMarginRate(int nProviderId, std::string symbol, int nHedgeFlag);
  bool AddQueryCommission(int nProviderId, std::string symbol);
  bool AddBar(std::string instrumentId, std::string exchangeId, short nBarType, short nBarSize, int nProviderId);

  std::atomic<int> m_nSessionId{-1};
  int m_nParam = 1;
  std::atomic<int> m_nStatus{2};  // 2 stopped, 0 running
  CStrategy* m_pStrategy = nullptr;  // lent
  CFramework* m_pFramework;          // lent
  std::map<int, Dealcore::CTradeProvider*> m_mapTradeProvider;            // lent; guarded by m_mutex
  std::map<int, Dealcore::CMarketDataProvider*> m_mapMarketDataProvider;  // lent; guarded by m_mutex
  Dealcore::CTradeProvider* m_pDefaultTradeProvider = nullptr;            // lent; guarded by m_mutex

 private:
  mutable std::recursive_mutex m_mutex;  // the provider maps and the default provider
  std::atomic<std::thread::id> m_transition{};  // the thread starting or stopping the session
  std::atomic<bool> m_bStopping{false};
};

class CStrategySessionManager {
 public:
  explicit CStrategySessionManager(CFramework* pFramework);
  CStrategySessionManager(const CStrategySessionManager&) = delete;
  CStrategySessionManager& operator=(const CStrategySessionManager&) = delete;
  virtual ~CStrategySessionManager();  // the sessions are not deleted

  // Nothing for null or a session without a strategy; a session that already
  // has an id is a broken invariant and is not started again. Otherwise the
  // message manager is started when stopped, the session starts, gets the
  // next id and is registered.
  void StartStrategy(CStrategySession* pSession);
  // The session's Stop, then its removal. Returns once no fan-out on another
  // thread is still inside the session.
  void StopStragegy(CStrategySession* pSession);
  bool AddStrategySession(CStrategySession* pSession);
  // Unregisters the session and waits until no fan-out on another thread is
  // still inside it (the caller may then delete it).
  bool RemoveStrategySession(CStrategySession* pSession);
  CStrategySession* GetStrategySession(int nId);
  // Only running sessions are asked.
  CStrategyBase* GetStrategyById(int nId);
  CStrategyBase* GetStrategyByName(const std::string& name);
  // Registered sessions in ascending id.
  std::vector<CStrategySession*> GetSessions();
  // Calls fn with the strategy while its session is held (pinned), unless
  // another thread is starting or stopping the session: the road of the
  // events that reach one strategy without a fan-out (position events, stop
  // reports).
  void CallStrategy(CStrategyBase* pStrategy, const std::function<void(CStrategyBase*)>& fn);
  // Returns once no fan-out of another thread is inside the session.
  void WaitOutside(CStrategySession* pSession);
  // The bus's service pipe's first queue; when the pipe holds none, one is
  // created, registered there and kept (this manager frees it).
  Util::CMsgQueue* GetServiceQueue();

  // Position answers (message 37): notes one message of the provider and
  // answers whether it opens an answer (the first after a message with the
  // last flag, or after a login or a disconnection).
  bool NotePositionMessage(int nProviderId, bool bLast);
  void ResetPositionAnswer(int nProviderId);

  // Fan-out to running sessions (null arguments do nothing).
  void OnMarketData(Dealcore::CDepthMarketData* pData);
  void OnBar(Dealcore::CBarData* pBar);
  void OnBarOpen(Dealcore::CBarData* pBar);
  void OnExecutionReport(Dealcore::CExecutionReport* pReport);
  void OnTradeConnected(Dealcore::CAccountData* pAccount);
  void OnTradeDisconnected(Dealcore::CAccountData* pAccount);
  void OnMarketDataConnected(Dealcore::CAccountData* pAccount);
  void OnMarketDataDisconnected(Dealcore::CAccountData* pAccount);
  void OnExchangeStatusChange(Dealcore::CExchangeStatus* pStatus);
  void OnInstrumentBegin(int nProviderId);
  void OnInstrumentEnd(int nProviderId);
  void OnRspPosition(Dealcore::CPosition* pPosition);
  // With bOpensAnswer the position is the first of a broker answer: the
  // portfolios forget the provider's earlier snapshot first.
  void OnRspPosition(Dealcore::CPosition* pPosition, bool bOpensAnswer);
  void OnError(Dealcore::CErrorMsg* pError);

  // Order events: to the strategy of the order's strategy id.
  void OnSendOrder(Dealcore::COrder* pOrder);
  void OnPendingNewOrder(Dealcore::COrder* pOrder);
  void OnNewOrder(Dealcore::COrder* pOrder);
  void OnActionOrder(Dealcore::COrder* pOrder);
  void OnOrderCanceled(Dealcore::COrder* pOrder);
  void OnOrderDone(Dealcore::COrder* pOrder);
  void OnOrderTraded(Dealcore::COrder* pOrder);
  void OnOrderPartTraded(Dealcore::COrder* pOrder);
  void OnOrderStatusChanged(Dealcore::COrder* pOrder, int nPrevStatus);
  void OnOrderFailed(Dealcore::COrder* pOrder);
  void OnActionOrderFailed(Dealcore::COrder* pOrder);
  void OnOrderError(Dealcore::COrder* pOrder);
  void OnTrade(Dealcore::COrder* pOrder, Dealcore::CTrade* pTrade);
  void OnNewReplaceOrder(Dealcore::CReplaceOrder* pReplace);
  void OnReplaceOrderCanceled(Dealcore::COrder* pOrder);
  void OnReplaceSendNewOrder(Dealcore::COrder* pOrder);

  // Position events: to the strategy of the position's portfolio while it
  // runs.
  void OnPositionOpen(CPortfolioPosition* pPosition);
  void OnPositionChange(CPortfolioPosition* pPosition);
  void OnPositionClose(CPortfolioPosition* pPosition);

  CFramework* m_pFramework;  // lent
  std::atomic<int> m_nNextSessionId{0};
  std::map<int, CStrategySession*> m_mapSession;  // lent; guarded by m_mutex

 private:
  // One registration of a session, as the fan-outs see it: they pin the
  // entry (not the session) and call the session only while it is live, so
  // that a walk over an older list never touches a session that has gone.
  struct SFanoutEntry {
    SFanoutEntry(int nId, CStrategySession* pSession) : id(nId), session(pSession) {}
    const int id;
    CStrategySession* const session;
    std::atomic<int> pins{0};
    std::atomic<bool> live{true};
  };
  // The registered sessions in ascending id; replaced (never changed) when a
  // session comes or goes.
  struct SFanoutList {
    std::vector<std::shared_ptr<SFanoutEntry>> entries;
  };
  // Which sessions a tick of an instrument can reach, for one list and one
  // state of the strategies' instruments, stops and registered strategies.
  struct STickIndex {
    std::shared_ptr<const SFanoutList> list;
    std::uint64_t epoch = 0;
    std::unordered_map<int, std::vector<SFanoutEntry*>> byInstrument;  // ascending session id
    std::vector<SFanoutEntry*> everyTick;  // sessions whose strategy takes every tick
  };

  std::shared_ptr<const SFanoutList> FanoutList();
  std::shared_ptr<const STickIndex> TickIndex();
  // The list with the map's sessions (m_mutex held).
  void PublishFanoutLocked();
  bool PinEntry(SFanoutEntry* pEntry);
  void UnpinEntry(SFanoutEntry* pEntry);
  template <class Fn>
  void Visit(SFanoutEntry* pEntry, Fn& fn);
  template <class Fn>
  void ForEachRunning(Fn&& fn);
  template <class Fn>
  void WithStrategy(int nStrategyId, Fn&& fn);
  template <class Fn>
  void WithPositionStrategy(CPortfolioPosition* pPosition, Fn&& fn);
  // Pins a live session whether or not it is registered.
  void PinAlive(CStrategySession* pSession);
  void Unpin(CStrategySession* pSession);
  // Waits (lock held) until no other thread's pin of the session is left
  // (of its entries in the list and of the removed entry, if given).
  void WaitPinsLocked(std::unique_lock<std::mutex>& lock, CStrategySession* pSession,
                      const std::shared_ptr<SFanoutEntry>& removed = nullptr);

  std::mutex m_mutex;
  std::condition_variable m_cvPins;
  std::atomic<int> m_nPinWaiters{0};  // threads in WaitPinsLocked
  std::mutex m_listMutex;  // the two below, held only to copy or replace them
  std::shared_ptr<const SFanoutList> m_pFanoutList;
  std::shared_ptr<const STickIndex> m_pTickIndex;
  // Sessions a fan-out is inside, with the thread that is.
  std::vector<std::pair<CStrategySession*, std::thread::id>> m_vecPinned;
  std::set<int> m_setPositionAnswer;  // providers in the middle of a position answer
  Util::CMsgQueue* m_pServiceQueue = nullptr;  // owned, when this manager made it
};

}  // namespace Zelv::Plotwork
