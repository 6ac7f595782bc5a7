/*
 * Runs strategies inside sessions and passes framework events on to them. A session holds a
 * strategy, its providers and a start/stop state; the manager registers sessions and publishes
 * them as a list that is replaced, not edited, so events walk it without holding a manager lock.
 * Each visit pins the session's entry, and stopping or removing a session waits until other
 * threads' pins are gone. Ticks go through an index by instrument, order events to the strategy
 * with the order's id, and most others to sessions that contain the provider.
 */
#include "Plotwork/Manager/StrategySessionManager.h"

#include <algorithm>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Strategy/Strategy.h"
#include "wincompat/Assert.h"
#include "ProviderHolders.h"

namespace Zelv::Plotwork {

using Dealcore::CAccountData;
using Dealcore::CConnectionInfo;
using Dealcore::CInstrument;
using Dealcore::CInstrumentLongCode;
using Dealcore::CMarketDataProvider;
using Dealcore::COrder;
using Dealcore::CTradeProvider;

// --- CStrategySession -----------------------------------------------------------

CStrategySession::CStrategySession(CFramework* pFramework) : m_pFramework(pFramework) {
  // With a null framework this only erases, so such a session is not reached by
  // ProviderHolders::Forget.
  ProviderHolders::AddSession(m_pFramework, this);
}

CStrategySession::CStrategySession(const CStrategySession& other)
    : m_nSessionId(other.m_nSessionId.load()),
      m_nParam(other.m_nParam),
      m_nStatus(other.m_nStatus.load()),
      m_pStrategy(other.m_pStrategy),
      m_pFramework(other.m_pFramework) {
  // The provider fields are copied under the other session's lock because a provider walk may be
  // erasing from them. The strategy pointer is shared with the copy, but the strategy's own
  // m_pStrategySession is not changed. The transition and stopping marks are not taken over.
  std::lock_guard<std::recursive_mutex> lock(other.m_mutex);
  m_mapTradeProvider = other.m_mapTradeProvider;
  m_mapMarketDataProvider = other.m_mapMarketDataProvider;
  m_pDefaultTradeProvider = other.m_pDefaultTradeProvider;
  ProviderHolders::AddSession(m_pFramework, this);
}

// Copies out under the other's lock and writes under its own, never holding both, so two threads
// assigning a pair of sessions to each other cannot deadlock.
CStrategySession& CStrategySession::operator=(const CStrategySession& other) {
  if (this == &other) return *this;
  std::map<int, CTradeProvider*> trade;
  std::map<int, CMarketDataProvider*> market;
  CTradeProvider* def = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(other.m_mutex);
    trade = other.m_mapTradeProvider;
    market = other.m_mapMarketDataProvider;
    def = other.m_pDefaultTradeProvider;
  }
  m_nSessionId.store(other.m_nSessionId.load());
  m_nParam = other.m_nParam;
  m_nStatus.store(other.m_nStatus.load());
  m_pStrategy = other.m_pStrategy;
  m_pFramework = other.m_pFramework;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mapTradeProvider = std::move(trade);
    m_mapMarketDataProvider = std::move(market);
    m_pDefaultTradeProvider = def;
  }
  // Adding again moves the session to the framework it has just taken over, or removes it if that
  // is null.
  ProviderHolders::AddSession(m_pFramework, this);
  return *this;
}

CStrategySession::~CStrategySession() {
  // A provider walk that is inside this session finishes first.
  ProviderHolders::RemoveSession(this);
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_mapTradeProvider.clear();
  m_mapMarketDataProvider.clear();
}

// Status 0 means running and 2 stopped. Starting a running session does nothing and returns true;
// false means only that there is no strategy.
bool CStrategySession::Start() {
  if (m_pStrategy == nullptr) return false;
  if (m_nStatus.load() != 0) {
    // One strategy's callbacks never run on two threads at once: while this
    // thread starts it, other threads' events pass it by.
    m_transition.store(std::this_thread::get_id());
    m_pStrategy->StrategyInit();
    m_pStrategy->DoStart();
    // Set after DoStart, so while the strategy is starting, IsRunning is false and Visit passes
    // the session by even for events raised on this thread.
    m_nStatus.store(0);
    m_transition.store(std::thread::id());
  }
  return true;
}

// Can be called from inside one of the strategy's own callbacks, because the wait leaves out pins
// held by the calling thread. A second thread that calls it during a stop returns at once,
// possibly before the session has stopped.
void CStrategySession::Stop() {
  if (m_nStatus.load() == 2) {
    ZELV_ASSERT(m_nStatus.load() != 2);
    return;
  }
  bool stopping = false;
  if (!m_bStopping.compare_exchange_strong(stopping, true)) return;  // another thread is at it
  // Must be set before the wait: a visit that pins from now on sees the mark and skips the
  // strategy, so the wait only has to outlast the calls already running.
  m_transition.store(std::this_thread::get_id());
  // The events other threads are handling in the strategy end first; new
  // ones pass it by.
  if (m_pFramework != nullptr && m_pFramework->m_pStrategySessionManager != nullptr)
    m_pFramework->m_pStrategySessionManager->WaitOutside(this);
  if (m_pStrategy != nullptr) m_pStrategy->Stop();
  // Status stays as it was during the strategy's Stop, so events raised on this thread by the
  // stopping strategy, such as those of orders it cancels, can still reach it.
  m_nStatus.store(2);
  m_transition.store(std::thread::id());
  m_bStopping.store(false);
}

// A default thread id means no start or stop is under way. The thread doing the transition gets
// false, so its own nested events are still handled, while every other thread gets true.
bool CStrategySession::InTransitionElsewhere() const {
  const std::thread::id t = m_transition.load();
  return t != std::thread::id() && t != std::this_thread::get_id();
}

bool CStrategySession::SusPend() { return false; }

bool CStrategySession::Resume() { return false; }

// Goes through the manager, which also gives the session an id and registers it for events; Start
// on its own does neither.
void CStrategySession::StartSession(int nParam) {
  m_nParam = nParam;
  if (m_pFramework != nullptr && m_pFramework->m_pStrategySessionManager != nullptr)
    m_pFramework->m_pStrategySessionManager->StartStrategy(this);
}

bool CStrategySession::IsRunning() const { return m_pStrategy != nullptr && m_nStatus.load() == 0; }

// Accepted only while the session is stopped, since running callbacks use m_pStrategy without a
// lock. In any other state the call is silently ignored.
void CStrategySession::SetStrategy(CStrategy* pStrategy) {
  if (m_nStatus.load() != 2 || pStrategy == nullptr) return;
  m_pStrategy = pStrategy;
  pStrategy->m_pStrategySession = this;
  // The tick index is built from each session's m_pStrategy, so an index built before this change
  // must not be used any longer.
  CStrategyBase::NoteTickInterestChange();
}

void CStrategySession::AddTradeProvider(CTradeProvider* pProvider, bool bDefault, bool bConnect) {
  if (pProvider == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // emplace keeps the provider already stored under that id. The default is still switched to
    // the new one, so the default may be a provider that is not in the map.
    m_mapTradeProvider.emplace(pProvider->GetProviderId(), pProvider);
    if (bDefault) m_pDefaultTradeProvider = pProvider;
  }
  // Connect is called after m_mutex is released, so events that the connection sets off on other
  // threads can ask this session for its providers without waiting for it.
  if (bConnect) pProvider->Connect(pProvider->GetConnectionInfo());
}

void CStrategySession::AddMarketDataProvider(CMarketDataProvider* pProvider, bool bConnect) {
  if (pProvider == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mapMarketDataProvider.emplace(pProvider->GetProviderId(), pProvider);
  }
  // Outside the lock for the same reason as in AddTradeProvider.
  if (bConnect) pProvider->Connect(pProvider->GetConnectionInfo());
}

// A negative id asks for the default, which is returned even when it is not connected; without a
// default, the connected provider with the lowest id is taken. A specific id must be in the map
// and connected. If provider 7 is the default but disconnected, -1 returns it and 7 returns null.
CTradeProvider* CStrategySession::GetTradeProvider(int nId) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (nId < 0) {
    if (m_pDefaultTradeProvider != nullptr) return m_pDefaultTradeProvider;
    for (auto& [id, p] : m_mapTradeProvider)
      if (p != nullptr && p->IsConnected()) return p;
    return nullptr;
  }
  auto it = m_mapTradeProvider.find(nId);
  if (it != m_mapTradeProvider.end() && it->second != nullptr && it->second->IsConnected()) return it->second;
  return nullptr;
}

// There is no default for market data: a negative id takes the connected provider with the lowest
// id, and any other id must be connected too.
CMarketDataProvider* CStrategySession::GetMarketDataProvider(int nId) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (nId < 0) {
    for (auto& [id, p] : m_mapMarketDataProvider)
      if (p != nullptr && p->IsConnected()) return p;
    return nullptr;
  }
  auto it = m_mapMarketDataProvider.find(nId);
  if (it != m_mapMarketDataProvider.end() && it->second != nullptr && it->second->IsConnected()) return it->second;
  return nullptr;
}

CTradeProvider* CStrategySession::GetDefaultTradeProvider() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_pDefaultTradeProvider;
}

// Does not look at the connection state, which the event fan-out relies on: a session must still
// be found for a provider that has just disconnected. The default is checked separately because it
// may be missing from the map.
bool CStrategySession::ContainTradeProvider(int nId) {
  if (nId < 0) {
    ZELV_ASSERT(nId >= 0);
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_pDefaultTradeProvider != nullptr && m_pDefaultTradeProvider->GetProviderId() == nId) return true;
  return m_mapTradeProvider.count(nId) != 0;
}

// Like ContainTradeProvider, true for a disconnected provider as well.
bool CStrategySession::ContainMarketDataProvider(int nId) {
  if (nId < 0) {
    ZELV_ASSERT(nId >= 0);
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_mapMarketDataProvider.count(nId) != 0;
}

// Finds a client by equal connection info, connected or not. ConnectMarketDataClient uses it to
// refuse a second client for the same connection.
CMarketDataProvider* CStrategySession::GetMarketDataByUser(CConnectionInfo* pInfo) {
  if (pInfo == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  for (auto& [id, p] : m_mapMarketDataProvider) {
    if (p != nullptr && p->GetConnectionInfo() != nullptr && *p->GetConnectionInfo() == *pInfo) return p;
  }
  return nullptr;
}

// Changes only this session's own fields and leaves the strategy alone, because
// ProviderHolders::Forget calls it with its lock held and strategies are listed there in their own
// right.
void CStrategySession::ForgetProviderInMaps(Dealcore::CProvider* pProvider) {
  if (pProvider == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto it = m_mapTradeProvider.begin(); it != m_mapTradeProvider.end();) {
      // Both sides are compared as CProvider pointers, since a derived pointer need not hold the
      // same address as its base. The value is compared, not the key, so an entry under any id is
      // found.
      if (static_cast<Dealcore::CProvider*>(it->second) == pProvider)
        it = m_mapTradeProvider.erase(it);
      else
        ++it;
    }
    for (auto it = m_mapMarketDataProvider.begin(); it != m_mapMarketDataProvider.end();) {
      if (static_cast<Dealcore::CProvider*>(it->second) == pProvider)
        it = m_mapMarketDataProvider.erase(it);
      else
        ++it;
    }
    if (static_cast<Dealcore::CProvider*>(m_pDefaultTradeProvider) == pProvider) m_pDefaultTradeProvider = nullptr;
  }
}

void CStrategySession::ForgetProvider(Dealcore::CProvider* pProvider) {
  if (pProvider == nullptr) return;
  ForgetProviderInMaps(pProvider);
  // The session's strategy (and its children) let go of it too.
  if (m_pStrategy != nullptr) m_pStrategy->ForgetProvider(pProvider);
}

namespace {

// The info must exist with a broker of a platform type of 0 or more.
bool UsableInfo(CConnectionInfo* pInfo) {
  const bool ok = pInfo != nullptr && pInfo->m_pBroker != nullptr && pInfo->m_pBroker->m_nPlatformType >= 0;
  ZELV_ASSERT(ok);
  return ok;
}

}  // namespace

// Returns a client that this session does not yet hold; the caller has to pass it to
// AddTradeProvider. Null means unusable info or a failed Connect, shown by a negative result.
CTradeProvider* CStrategySession::ConnectDurozEvovar(CConnectionInfo* pInfo) {
  if (!UsableInfo(pInfo)) return nullptr;
  // The client gets a copy of its own because it deletes the info it is given, and the caller's
  // pInfo must survive that.
  auto* copy = new CConnectionInfo(*pInfo);
  auto* client = new CDurozEvovar(m_pFramework, pInfo->m_pBroker->m_nPlatformType);
  if (client->Connect(copy) >= 0) return client;
  delete client;  // the client owns the info it was given
  return nullptr;
}

CMarketDataProvider* CStrategySession::ConnectMarketDataClient(CConnectionInfo* pInfo,
                                                               Dealcore::CSubscribeInstrument* pSubscribe) {
  if (!UsableInfo(pInfo)) return nullptr;
  // A session keeps a single client per connection info; a second request gets null, not the
  // existing client.
  if (GetMarketDataByUser(pInfo) != nullptr) return nullptr;
  auto* copy = new CConnectionInfo(*pInfo);
  auto* client = new CMarketDataClient(m_pFramework, pInfo->m_pBroker->m_nPlatformType);
  CSubscriptionManager* subscriptions = m_pFramework != nullptr ? m_pFramework->m_pSubscriptionManager : nullptr;
  // Subscribed before Connect, so the request is already recorded under the client's id when the
  // connection comes up.
  if (pSubscribe != nullptr && subscriptions != nullptr)
    subscriptions->AddSubscribe(client->GetProviderId(), pSubscribe);
  if (client->IsConnected()) {
    // The copy was never handed to the client on this path, so nobody else would delete it.
    delete copy;
    return client;
  }
  if (client->Connect(copy) >= 0) return client;
  // A failed client leaves no subscription behind.
  if (pSubscribe != nullptr && subscriptions != nullptr) subscriptions->UnSubscribe(client->GetProviderId(), false);
  // Comes after UnSubscribe, which still needs the client's id, and frees the copied info along
  // with the client.
  delete client;
  return nullptr;
}

// The session and its strategy let go of the provider before the manager retires it. A registered
// connection provider is deleted by that, so the caller must not use pProvider afterwards. The
// result says only that the pointer was not null.
bool CStrategySession::DisconnDurozEvovar(CTradeProvider* pProvider) {
  if (pProvider == nullptr) return false;
  ForgetProvider(pProvider);
  if (m_pFramework != nullptr && m_pFramework->m_pTradeProviderManager != nullptr)
    m_pFramework->m_pTradeProviderManager->RemoveProvider(pProvider);
  return true;
}

bool CStrategySession::DisconnMarketDataClient(CMarketDataProvider* pProvider) {
  if (pProvider == nullptr) return false;
  ForgetProvider(pProvider);
  if (m_pFramework != nullptr && m_pFramework->m_pMarketDataProviderManager != nullptr)
    m_pFramework->m_pMarketDataProviderManager->RemoveProvider(pProvider);
  return true;
}

// The session's own strategy is compared first, even for a negative id; only ids of 0 or more are
// searched for further. The qualified call picks the CStrategyBase version whatever CStrategy
// itself defines.
CStrategyBase* CStrategySession::GetStrategyById(int nId) {
  CStrategy* strategy = m_pStrategy;
  if (strategy == nullptr) return nullptr;
  if (strategy->GetStrategyId() == nId) return strategy;
  if (nId < 0) return nullptr;
  return strategy->CStrategyBase::GetStrategyById(nId);
}

bool CStrategySession::AddSubscribe(int nProviderId, CInstrumentLongCode& code) {
  if (!code.IsValid()) return false;
  // Margin and commission are asked of the default trade provider, -1, not of nProviderId. Their
  // results are ignored, so a session without a trade provider can still subscribe.
  AddQueryMarginRate(-1, code.m_strInstrumentID, '1');
  AddQueryCommission(-1, code.m_strInstrumentID);
  CSubscriptionManager* subscriptions = m_pFramework != nullptr ? m_pFramework->m_pSubscriptionManager : nullptr;
  if (subscriptions == nullptr) return false;
  if (nProviderId >= 0) return subscriptions->AddSubscribe(nProviderId, code);
  if (m_pStrategy == nullptr) return false;
  // Without a provider id, the subscription is stored under the strategy's id instead.
  return subscriptions->AddPreSubscribe(m_pStrategy->GetStrategyId(), code);
}

bool CStrategySession::AddSubscribe(int nProviderId, CInstrument* pInstrument) {
  if (pInstrument == nullptr) return false;
  CSubscriptionManager* subscriptions = m_pFramework != nullptr ? m_pFramework->m_pSubscriptionManager : nullptr;
  if (subscriptions == nullptr) return false;
  CInstrumentLongCode code = pInstrument->GetLongCode();
  // An existing subscription counts as success and is not entered twice.
  if (subscriptions->Contains(nProviderId, code)) return true;
  if (nProviderId < 0) {
    if (m_pStrategy == nullptr) {
      ZELV_ASSERT(m_pStrategy != nullptr);
      return false;
    }
    return subscriptions->AddPreSubscribe(m_pStrategy->GetStrategyId(), pInstrument);
  }
  return subscriptions->AddSubscribe(nProviderId, pInstrument);
}

// False means that GetTradeProvider found nothing for the id; the query itself reports no result
// here.
bool CStrategySession::AddQueryMarginRate(int nProviderId, std::string symbol, int nHedgeFlag) {
  CTradeProvider* provider = GetTradeProvider(nProviderId);
  if (provider == nullptr) return false;
  provider->AddQueryMargin(std::move(symbol), nHedgeFlag);
  return true;
}

bool CStrategySession::AddQueryCommission(int nProviderId, std::string symbol) {
  CTradeProvider* provider = GetTradeProvider(nProviderId);
  if (provider == nullptr) return false;
  provider->AddQueryCommission(std::move(symbol));
  return true;
}

// The bars are requested through a trade provider, so a negative nProviderId means the default
// trade provider, as in GetTradeProvider.
bool CStrategySession::AddBar(std::string instrumentId, std::string exchangeId, short nBarType, short nBarSize,
                              int nProviderId) {
  CTradeProvider* provider = GetTradeProvider(nProviderId);
  if (provider == nullptr || m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return false;
  return m_pFramework->m_pInstrumentManager->AddBar(provider, instrumentId, exchangeId, nBarType, nBarSize);
}

// --- CStrategySessionManager ----------------------------------------------------------

CStrategySessionManager::CStrategySessionManager(CFramework* pFramework) : m_pFramework(pFramework) {}

CStrategySessionManager::~CStrategySessionManager() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapSession.clear();
  // Publishes an empty list, which also drops the tick index.
  PublishFanoutLocked();
  // The bus (and its pipe) is gone by now.
  if (m_pServiceQueue != nullptr) {
    while (!m_pServiceQueue->Empty()) DeleteMsg(m_pServiceQueue->Pop());
    delete m_pServiceQueue;
    m_pServiceQueue = nullptr;
  }
}

// Creates the queue only when the pipe has none, and returns the pipe's first queue whoever added
// it. The check and the add share one lock, so two callers cannot both add. A queue created here
// stays owned by this manager and is deleted in its destructor.
Util::CMsgQueue* CStrategySessionManager::GetServiceQueue() {
  CMsgBus* bus = m_pFramework != nullptr ? m_pFramework->m_pMsgBus : nullptr;
  if (bus == nullptr || bus->GetServicePipe() == nullptr) return nullptr;
  Util::CMsgPipe* pipe = bus->GetServicePipe();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (pipe->GetQueueCount() == 0) {
    if (m_pServiceQueue == nullptr) m_pServiceQueue = new Util::CMsgQueue;
    pipe->AddMsgQueue(m_pServiceQueue);
  }
  return pipe->GetQueueByIndex(0);
}

void CStrategySessionManager::StartStrategy(CStrategySession* pSession) {
  if (pSession == nullptr || pSession->m_pStrategy == nullptr) return;
  // An id of -1 marks a session that has not been registered; one with any other id is refused.
  if (pSession->m_nSessionId.load() != -1) {
    ZELV_ASSERT(pSession->m_nSessionId.load() == -1);
    return;
  }
  CMsgManager* manager = m_pFramework != nullptr ? m_pFramework->m_pMsgManager : nullptr;
  if (manager != nullptr && manager->GetStatus() != CMsgManager::msRunning) manager->Start();
  // Started before it is registered, so no fan-out reaches the session until its strategy is
  // ready. The message manager has been started before that, since the strategy may already need
  // it in DoStart.
  pSession->Start();
  AddStrategySession(pSession);
}

void CStrategySessionManager::StopStragegy(CStrategySession* pSession) {
  if (pSession == nullptr || pSession->m_pStrategy == nullptr) return;
  // A session its own strategy stopped is only unregistered.
  if (pSession->GetStatus() != 2) pSession->Stop();
  // Removal waits for fan-outs on other threads, so the caller may delete the session afterwards.
  RemoveStrategySession(pSession);
}

bool CStrategySessionManager::AddStrategySession(CStrategySession* pSession) {
  if (pSession == nullptr) return false;
  // Each registration takes a new id from an atomic counter, and the session knows it before it
  // shows up in the map.
  const int id = m_nNextSessionId.fetch_add(1);
  pSession->m_nSessionId.store(id);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapSession[id] = pSession;
  PublishFanoutLocked();
  return true;
}

// When it returns true, no other thread is inside the session through the fan-out and none can
// enter through the removed entry. False means that the session was not registered under its id,
// and then nothing is waited for.
bool CStrategySessionManager::RemoveStrategySession(CStrategySession* pSession) {
  if (pSession == nullptr) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  auto it = m_mapSession.find(pSession->m_nSessionId.load());
  if (it == m_mapSession.end() || it->second != pSession) return false;
  // Copied because erasing the iterator destroys the key that is needed to find the entry below.
  const int id = it->first;
  m_mapSession.erase(it);
  std::shared_ptr<SFanoutEntry> removed;
  // The entry is kept in a shared pointer because the next publish drops it from the current list,
  // while its pin count is still needed for the wait.
  if (m_pFanoutList != nullptr) {
    for (const auto& entry : m_pFanoutList->entries)
      if (entry->id == id && entry->session == pSession) removed = entry;
  }
  // Walks over the older list pass the entry by from now on.
  if (removed != nullptr) removed->live.store(false);
  PublishFanoutLocked();
  // A fan-out on another thread that is inside the session finishes first;
  // one on this thread (a strategy stopping itself) is where we are.
  WaitPinsLocked(lock, pSession, removed);
  return true;
}

namespace {

// The fan-out entries this thread has pinned (a thread never waits for its
// own pins).
thread_local std::vector<const void*> t_entryPins;

// Counts instead of testing for presence, because visits nest: a callback that raises another
// event pins the same entry a second time.
int OwnPins(const void* pEntry) {
  return static_cast<int>(std::count(t_entryPins.begin(), t_entryPins.end(), pEntry));
}

}  // namespace

// Needs m_mutex held through lock; the wait releases it, so state read earlier under that lock may
// have changed on return. Watches the removed entry, current entries of the session, and the pins
// taken by PinAlive.
void CStrategySessionManager::WaitPinsLocked(std::unique_lock<std::mutex>& lock, CStrategySession* pSession,
                                             const std::shared_ptr<SFanoutEntry>& removed) {
  const auto self = std::this_thread::get_id();
  std::vector<std::shared_ptr<SFanoutEntry>> entries;
  if (removed != nullptr) entries.push_back(removed);
  if (m_pFanoutList != nullptr) {
    for (const auto& entry : m_pFanoutList->entries)
      if (entry->session == pSession) entries.push_back(entry);
  }
  // Counted before the pins are read: an unpin that does not see the count
  // is seen in the pins (both are sequentially consistent).
  m_nPinWaiters.fetch_add(1);
  // Done when every entry's pins are just this thread's own. With 3 pins of which 1 is ours, the
  // wait lasts until the other two are gone. Waiting for 0 would hang a strategy that stops itself
  // from a callback.
  m_cvPins.wait(lock, [&] {
    for (const auto& entry : entries)
      if (entry->pins.load() != OwnPins(entry.get())) return false;
    return std::none_of(m_vecPinned.begin(), m_vecPinned.end(),
                        [&](const auto& pin) { return pin.first == pSession && pin.second != self; });
  });
  m_nPinWaiters.fetch_sub(1);
}

// The caller holds m_mutex. A new list is built and swapped in, so a walk that took the older one
// goes on undisturbed. Sessions come out in ascending id, the order of the map.
void CStrategySessionManager::PublishFanoutLocked() {
  auto list = std::make_shared<SFanoutList>();
  list->entries.reserve(m_mapSession.size());
  // Entries of sessions that stay are kept: their pins go on counting.
  for (auto& [id, session] : m_mapSession) {
    // Matching both id and pointer keeps a new session at a reused address from inheriting an old
    // entry. A dead entry is not kept either.
    std::shared_ptr<SFanoutEntry> kept;
    if (m_pFanoutList != nullptr) {
      for (const auto& entry : m_pFanoutList->entries)
        if (entry->id == id && entry->session == session && entry->live.load()) kept = entry;
    }
    list->entries.push_back(kept != nullptr ? kept : std::make_shared<SFanoutEntry>(id, session));
  }
  std::shared_ptr<const SFanoutList> published = std::move(list);
  // m_listMutex is taken inside m_mutex, and nowhere the other way round. m_pFanoutList is written
  // only with both held, so code that holds either one may read it, as WaitPinsLocked does.
  std::lock_guard<std::mutex> lock(m_listMutex);
  m_pFanoutList = std::move(published);
  // The index names entries of the replaced list, so the next tick has to build a new one.
  m_pTickIndex.reset();
}

// The returned pointer keeps the list and its entries alive for the walk, whatever is published
// meanwhile. The sessions themselves are protected by pins only.
std::shared_ptr<const CStrategySessionManager::SFanoutList> CStrategySessionManager::FanoutList() {
  std::lock_guard<std::mutex> lock(m_listMutex);
  return m_pFanoutList;
}

// Returns the cached index while both the list and the interest epoch are unchanged; otherwise
// builds one without holding m_listMutex, so strategies are never called under it. Two threads may
// build at the same time, and each can use its own result.
std::shared_ptr<const CStrategySessionManager::STickIndex> CStrategySessionManager::TickIndex() {
  // Read before the strategies are: a change made while the index is built
  // leaves it older than the epoch, and the next tick builds it again.
  const std::uint64_t epoch = CStrategyBase::TickInterestEpoch();
  std::shared_ptr<const SFanoutList> list;
  {
    std::lock_guard<std::mutex> lock(m_listMutex);
    if (m_pTickIndex != nullptr && m_pTickIndex->epoch == epoch && m_pTickIndex->list == m_pFanoutList)
      return m_pTickIndex;
    list = m_pFanoutList;
  }
  auto index = std::make_shared<STickIndex>();
  // The index stores plain entry pointers; holding the list keeps those entries alive as long as
  // the index.
  index->list = list;
  index->epoch = epoch;
  if (list != nullptr) {
    // The instruments each session's strategy can take a tick of; a strategy
    // whose DoMarketData is its own takes all.
    std::vector<std::pair<SFanoutEntry*, std::vector<int>>> wanted;
    wanted.reserve(list->entries.size());
    for (const auto& entry : list->entries) {
      // Pinned while its strategy is read: a session removed meanwhile may
      // be freed once its removal returns.
      if (!PinEntry(entry.get())) continue;
      CStrategy* strategy = entry->session->m_pStrategy;
      // A session another thread is stopping is not read (its strategy may
      // be changing); each tick asks it, as it would pass the tick by.
      if (strategy != nullptr && (entry->session->InTransitionElsewhere() || strategy->HandlesEveryTick())) {
        wanted.emplace_back(entry.get(), std::vector<int>{});
        index->everyTick.push_back(entry.get());
      } else if (strategy != nullptr) {
        std::vector<int> ids;
        strategy->CollectTickInterest(ids);
        // Duplicates must go, or the entry would be listed twice for an instrument and its
        // strategy would get each tick twice.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        // Creates the key before any target is filled in, so the second loop can add an every-tick
        // session to all instruments, including those wanted only by later sessions.
        for (int id : ids) index->byInstrument[id];
        wanted.emplace_back(entry.get(), std::move(ids));
      }
      UnpinEntry(entry.get());
    }
    // In ascending session id, as the list is.
    for (auto& [entry, ids] : wanted) {
      // Asked of everyTick and not of an empty ids list, since a strategy with no interest in
      // ticks has an empty list too.
      const bool every = std::find(index->everyTick.begin(), index->everyTick.end(), entry) != index->everyTick.end();
      if (every) {
        // Say session 1 wants instrument 5, session 2 takes every tick and session 3 wants 8. Then
        // 5 maps to sessions 1 and 2, 8 maps to 2 and 3, and a tick of 9 falls back to everyTick,
        // which is session 2.
        for (auto& [id, targets] : index->byInstrument) targets.push_back(entry);
      } else {
        for (int id : ids) index->byInstrument[id].push_back(entry);
      }
    }
  }
  std::shared_ptr<const STickIndex> built = std::move(index);
  std::lock_guard<std::mutex> lock(m_listMutex);
  // Cached only if the list is still the one it was built from and no index of a newer epoch is
  // stored. The caller gets its own build in any case; sessions removed since are skipped when
  // pinned.
  if (m_pFanoutList == list && (m_pTickIndex == nullptr || m_pTickIndex->epoch <= epoch)) m_pTickIndex = built;
  return built;
}

// True must be paired with one UnpinEntry on the same thread, since the pin is also noted in a
// thread-local list. False means that the session was removed; nothing stays pinned and
// pEntry->session must not be used.
bool CStrategySessionManager::PinEntry(SFanoutEntry* pEntry) {
  t_entryPins.push_back(pEntry);
  // Pinned before the look: a removal that marks the entry dead either is
  // seen here or sees the pin and waits for it.
  pEntry->pins.fetch_add(1);
  if (pEntry->live.load()) return true;
  UnpinEntry(pEntry);
  return false;
}

void CStrategySessionManager::UnpinEntry(SFanoutEntry* pEntry) {
  for (auto it = t_entryPins.rbegin(); it != t_entryPins.rend(); ++it) {
    if (*it == pEntry) {
      // Turns the reverse iterator into a forward one to the same element. With pins A, B and it
      // at B, it.base() is the end, while std::next(it).base() is B.
      t_entryPins.erase(std::next(it).base());
      break;
    }
  }
  pEntry->pins.fetch_sub(1);
  // The usual case of no waiter ends here without touching m_mutex. Past this point the mutex is
  // taken, so the caller must not hold it.
  if (m_nPinWaiters.load() == 0) return;
  { std::lock_guard<std::mutex> lock(m_mutex); }
  // Taking m_mutex briefly beforehand means that a waiter which has just found its condition false
  // is already asleep, so this wake-up is not lost between its check and its wait.
  m_cvPins.notify_all();
}

// Waits without unregistering, and works for a session that is not in the map, as only PinAlive
// pins can exist for it then.
void CStrategySessionManager::WaitOutside(CStrategySession* pSession) {
  if (pSession == nullptr) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  WaitPinsLocked(lock, pSession);
}

CStrategySession* CStrategySessionManager::GetStrategySession(int nId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapSession.find(nId);
  return it == m_mapSession.end() ? nullptr : it->second;
}

// A copy in ascending id. It pins nothing, so the caller needs its own assurance that the sessions
// stay alive.
std::vector<CStrategySession*> CStrategySessionManager::GetSessions() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<CStrategySession*> out;
  out.reserve(m_mapSession.size());
  for (auto& [id, s] : m_mapSession) out.push_back(s);
  return out;
}

// Pins by session pointer instead of by list entry, which also covers sessions that are not
// registered. The thread id is stored so that a thread does not wait for its own pin.
void CStrategySessionManager::PinAlive(CStrategySession* pSession) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecPinned.emplace_back(pSession, std::this_thread::get_id());
}

void CStrategySessionManager::Unpin(CStrategySession* pSession) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto self = std::this_thread::get_id();
    // Drops one pin of this thread only. If the calls were nested, the outer one's pin remains,
    // and another thread's pin is never taken away.
    for (auto it = m_vecPinned.rbegin(); it != m_vecPinned.rend(); ++it) {
      if (it->first == pSession && it->second == self) {
        m_vecPinned.erase(std::next(it).base());
        break;
      }
    }
  }
  m_cvPins.notify_all();
}

// The strategy is called with no manager lock held, so a callback may use the manager again and
// even stop its own session. The state is checked after pinning: a stop either shows up in the
// check or sees the pin and waits for it.
template <class Fn>
void CStrategySessionManager::Visit(SFanoutEntry* pEntry, Fn& fn) {
  if (!PinEntry(pEntry)) return;  // removed meanwhile
  CStrategySession* session = pEntry->session;
  // A session another thread is starting or stopping is passed by.
  if (session->IsRunning() && !session->InTransitionElsewhere()) fn(session, session->m_pStrategy);
  UnpinEntry(pEntry);
}

// Walks the list as it was at the start: sessions added during the walk miss this event, and
// removed ones are passed by.
template <class Fn>
void CStrategySessionManager::ForEachRunning(Fn&& fn) {
  const std::shared_ptr<const SFanoutList> list = FanoutList();
  if (list == nullptr) return;
  for (const auto& entry : list->entries) Visit(entry.get(), fn);
}

// Calls fn for the first running session that knows the id, while that session is pinned, and does
// nothing if there is none. Negative ids are dropped, so orders without a strategy id reach
// nobody.
template <class Fn>
void CStrategySessionManager::WithStrategy(int nStrategyId, Fn&& fn) {
  if (nStrategyId < 0) return;
  bool found = false;
  ForEachRunning([&](CStrategySession* session, CStrategy*) {
    if (found) return;
    if (CStrategyBase* strategy = session->GetStrategyById(nStrategyId)) {
      found = true;
      fn(strategy);
    }
  });
}

// Searches running sessions only. The pin is gone on return, so the pointer is not protected
// against the session being removed.
CStrategyBase* CStrategySessionManager::GetStrategyById(int nId) {
  if (nId < 0) return nullptr;
  CStrategyBase* found = nullptr;
  ForEachRunning([&](CStrategySession* session, CStrategy*) {
    if (found == nullptr) found = session->GetStrategyById(nId);
  });
  return found;
}

// Unlike GetStrategyById, also finds strategies of registered sessions that are not running. In
// each session the strategy itself is compared before its children, and the first match in session
// order wins.
CStrategyBase* CStrategySessionManager::GetStrategyByName(const std::string& name) {
  CStrategyBase* found = nullptr;
  const std::shared_ptr<const SFanoutList> list = FanoutList();
  if (list == nullptr) return nullptr;
  for (const auto& entry : list->entries) {
    if (found != nullptr) break;
    if (!PinEntry(entry.get())) continue;
    CStrategySession* session = entry->session;
    if (CStrategy* strategy = session->m_pStrategy) {
      if (strategy->GetName() == name) {
        found = strategy;
      } else {
        for (CStrategyBase* child : strategy->GetChildren()) {
          if (child != nullptr && child->GetName() == name) {
            found = child;
            break;
          }
        }
      }
    }
    UnpinEntry(entry.get());
  }
  return found;
}

// True if this message is the first of a provider's position answer. Three messages, the third
// marked last, give true, false, false; a single message marked last gives true and leaves nothing
// open.
bool CStrategySessionManager::NotePositionMessage(int nProviderId, bool bLast) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool opens = m_setPositionAnswer.count(nProviderId) == 0;
  if (bLast)
    m_setPositionAnswer.erase(nProviderId);
  else
    m_setPositionAnswer.insert(nProviderId);
  return opens;
}

// An answer cut short would otherwise stay open, and the first message of the next one would not
// be seen as its start.
void CStrategySessionManager::ResetPositionAnswer(int nProviderId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setPositionAnswer.erase(nProviderId);
}

// --- fan-out ----------------------------------------------------------------------------

void CStrategySessionManager::OnMarketData(Dealcore::CDepthMarketData* pData) {
  if (pData == nullptr) return;
  // Only the sessions whose strategy can take a tick of the instrument; the
  // others would pass it by.
  const std::shared_ptr<const STickIndex> index = TickIndex();
  // An instrument that no session asked for by id has no key, so its ticks go only to strategies
  // that take every tick. The local index pointer keeps the targets valid even if a callback
  // causes a rebuild.
  auto it = index->byInstrument.find(pData->m_nInstrumentID);
  const std::vector<SFanoutEntry*>& targets = it != index->byInstrument.end() ? it->second : index->everyTick;
  auto deliver = [&](CStrategySession*, CStrategy* s) { s->DoMarketData(pData); };
  for (SFanoutEntry* entry : targets) Visit(entry, deliver);
}

void CStrategySessionManager::OnBar(Dealcore::CBarData* pBar) {
  if (pBar == nullptr) return;
  ForEachRunning([&](CStrategySession*, CStrategy* s) { s->DoBar(pBar); });
}

void CStrategySessionManager::OnBarOpen(Dealcore::CBarData* pBar) {
  if (pBar == nullptr) return;
  ForEachRunning([&](CStrategySession*, CStrategy* s) { s->DoBarOpen(pBar); });
}

void CStrategySessionManager::OnExecutionReport(Dealcore::CExecutionReport* pReport) {
  if (pReport == nullptr || pReport->m_nProviderId < 0) return;
  const int id = pReport->m_nProviderId;
  // Reports are offered to every running session that contains the provider, not just to the
  // strategy that placed the order.
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (session->ContainTradeProvider(id)) s->DoExecutionReport(pReport);
  });
}

namespace {

// A nonzero m_nDisconnected in the connection info marks the connection as a repeated one; without
// info it counts as a first one.
bool Reconnected(CAccountData* pAccount) {
  return pAccount->m_pConnectionInfo != nullptr && pAccount->m_pConnectionInfo->m_nDisconnected != 0;
}

}  // namespace

void CStrategySessionManager::OnTradeConnected(CAccountData* pAccount) {
  if (pAccount == nullptr || pAccount->m_nProviderId < 0) return;
  const int id = pAccount->m_nProviderId;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (!session->ContainTradeProvider(id)) return;
    s->DoTradeConnected(pAccount);
    // A reconnect gives both callbacks, the plain connected one first.
    if (Reconnected(pAccount)) s->DoTradeReConnected(pAccount);
  });
}

void CStrategySessionManager::OnTradeDisconnected(CAccountData* pAccount) {
  if (pAccount == nullptr || pAccount->m_nProviderId < 0) return;
  const int id = pAccount->m_nProviderId;
  // Done before the strategies are told, so positions asked for from their callbacks start a new
  // answer.
  ResetPositionAnswer(id);
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (session->ContainTradeProvider(id)) s->DoTradeDisconnected(pAccount);
  });
}

void CStrategySessionManager::OnMarketDataConnected(CAccountData* pAccount) {
  if (pAccount == nullptr || pAccount->m_nProviderId < 0) return;
  const int id = pAccount->m_nProviderId;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (!session->ContainMarketDataProvider(id)) return;
    s->DoMarketDataConnected(pAccount);
    if (Reconnected(pAccount)) s->DoMarketDataReConnected(pAccount);
  });
}

void CStrategySessionManager::OnMarketDataDisconnected(CAccountData* pAccount) {
  if (pAccount == nullptr || pAccount->m_nProviderId < 0) return;
  const int id = pAccount->m_nProviderId;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (session->ContainMarketDataProvider(id)) s->DoMarketDataDisconnected(pAccount);
  });
}

void CStrategySessionManager::OnExchangeStatusChange(Dealcore::CExchangeStatus* pStatus) {
  if (pStatus == nullptr || pStatus->m_nProviderId < 0) return;
  const int id = pStatus->m_nProviderId;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (session->ContainTradeProvider(id)) s->DoExchangeStatusChange(pStatus);
  });
}

void CStrategySessionManager::OnInstrumentBegin(int nProviderId) {
  if (nProviderId < 0) return;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (session->ContainTradeProvider(nProviderId)) s->DoInstrumentBegin(nProviderId);
  });
}

void CStrategySessionManager::OnInstrumentEnd(int nProviderId) {
  if (nProviderId < 0) return;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (!session->ContainTradeProvider(nProviderId)) return;
    // Runs before DoInstrumentEnd, so the strategy's callback already finds what this step has set
    // up.
    s->_AddInstrument();
    s->DoInstrumentEnd(nProviderId);
  });
}

void CStrategySessionManager::OnRspPosition(Dealcore::CPosition* pPosition) { OnRspPosition(pPosition, false); }

// bOpensAnswer is passed through to each portfolio, so it can tell the first position of an answer
// from those that follow. The instrument is added before the portfolio gets the position.
void CStrategySessionManager::OnRspPosition(Dealcore::CPosition* pPosition, bool bOpensAnswer) {
  if (pPosition == nullptr || pPosition->m_nProviderId < 0) return;
  const int id = pPosition->m_nProviderId;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (!session->ContainTradeProvider(id)) return;
    s->AddInstrument(pPosition->m_strInstrumentId, pPosition->m_strExchangeId);
    if (CPortfolio* portfolio = s->GetPortfolio()) portfolio->OnPosition(pPosition, false, false, bOpensAnswer);
  });
}

void CStrategySessionManager::OnError(Dealcore::CErrorMsg* pError) {
  // Only errors with m_nApiType 0 and a valid provider id are passed on here.
  if (pError == nullptr || pError->m_nApiType != 0 || pError->m_nProviderId < 0) return;
  const int id = pError->m_nProviderId;
  ForEachRunning([&](CStrategySession* session, CStrategy* s) {
    if (session->ContainTradeProvider(id)) s->OnError(pError);
  });
}

// --- order events -----------------------------------------------------------------------

#define ZELV_ORDER_EVENT(On, Do)                                                    \
  void CStrategySessionManager::On(COrder* pOrder) {                                \
    if (pOrder == nullptr) return;                                                  \
    WithStrategy(pOrder->m_nStrategyID, [&](CStrategyBase* s) { s->Do(pOrder); }); \
  }

// Each use defines one handler that ignores a null order and calls the named method on the
// strategy whose id is in m_nStrategyID. That may be a child strategy, as the lookup goes through
// the session's GetStrategyById.
ZELV_ORDER_EVENT(OnSendOrder, DoSendOrder)
ZELV_ORDER_EVENT(OnPendingNewOrder, DoPendingNewOrder)
ZELV_ORDER_EVENT(OnNewOrder, DoNewOrder)
ZELV_ORDER_EVENT(OnActionOrder, DoActionOrder)
ZELV_ORDER_EVENT(OnOrderCanceled, DoOrderCanceled)
ZELV_ORDER_EVENT(OnOrderDone, DoOrderDone)
ZELV_ORDER_EVENT(OnOrderTraded, DoOrderTraded)
ZELV_ORDER_EVENT(OnOrderPartTraded, DoOrderPartTraded)
ZELV_ORDER_EVENT(OnOrderFailed, DoOrderFailed)
ZELV_ORDER_EVENT(OnActionOrderFailed, DoActionOrderFailed)
ZELV_ORDER_EVENT(OnOrderError, OnOrderError)
ZELV_ORDER_EVENT(OnReplaceOrderCanceled, DoReplaceOrderCanceled)
ZELV_ORDER_EVENT(OnReplaceSendNewOrder, DoReplaceSendNewOrder)

#undef ZELV_ORDER_EVENT

void CStrategySessionManager::OnOrderStatusChanged(COrder* pOrder, int nPrevStatus) {
  if (pOrder == nullptr) return;
  WithStrategy(pOrder->m_nStrategyID, [&](CStrategyBase* s) { s->DoOrderStatusChanged(pOrder, nPrevStatus); });
}

void CStrategySessionManager::OnTrade(COrder* pOrder, Dealcore::CTrade* pTrade) {
  if (pOrder == nullptr || pTrade == nullptr) return;
  WithStrategy(pOrder->m_nStrategyID, [&](CStrategyBase* s) { s->DoTrade(pOrder, pTrade); });
}

void CStrategySessionManager::OnNewReplaceOrder(Dealcore::CReplaceOrder* pReplace) {
  if (pReplace == nullptr) return;
  // The strategy is taken from the order being replaced.
  WithStrategy(pReplace->m_oldOrder.m_nStrategyID, [&](CStrategyBase* s) { s->DoNewReplaceOrder(pReplace); });
}

// --- position events --------------------------------------------------------------------

void CStrategySessionManager::CallStrategy(CStrategyBase* pStrategy, const std::function<void(CStrategyBase*)>& fn) {
  if (pStrategy == nullptr) return;
  // Pinned through its session (registered or not), so that a Stop on
  // another thread waits for the call; passed by while another thread
  // starts or stops the session.
  CStrategySession* session = pStrategy->GetStrategySession();
  // Pinned before the transition is checked: either the check sees a stop that has begun, or that
  // stop finds this pin and waits.
  if (session != nullptr) PinAlive(session);
  if (session == nullptr || !session->InTransitionElsewhere()) fn(pStrategy);
  if (session != nullptr) Unpin(session);
}

// Goes straight from the position to its portfolio's strategy, without a walk over the sessions.
// The strategy's own IsRunning is asked once the session is pinned, and positions without a
// portfolio are ignored.
template <class Fn>
void CStrategySessionManager::WithPositionStrategy(CPortfolioPosition* pPosition, Fn&& fn) {
  if (pPosition == nullptr || pPosition->m_pPortfolio == nullptr) return;
  CallStrategy(pPosition->m_pPortfolio->m_pStrategy, [&](CStrategyBase* s) {
    if (s->IsRunning()) fn(s);
  });
}

void CStrategySessionManager::OnPositionOpen(CPortfolioPosition* pPosition) {
  WithPositionStrategy(pPosition, [&](CStrategyBase* s) { s->DoPositionOpend(pPosition); });
}

void CStrategySessionManager::OnPositionChange(CPortfolioPosition* pPosition) {
  WithPositionStrategy(pPosition, [&](CStrategyBase* s) { s->DoPositionChanged(pPosition); });
}

void CStrategySessionManager::OnPositionClose(CPortfolioPosition* pPosition) {
  WithPositionStrategy(pPosition, [&](CStrategyBase* s) { s->DoPositionClosed(pPosition); });
}

}  // namespace Zelv::Plotwork
