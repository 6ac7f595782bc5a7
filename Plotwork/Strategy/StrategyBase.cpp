// The strategy base itself: construction, run states, the instruments and
// subscriptions, the providers and the parameters. Its events are in
// StrategyEvents.cpp, its orders in StrategyOrders.cpp, the instrument list
// in StrategyInstrument.cpp.
#include "Plotwork/Strategy/StrategyBase.h"

#include <algorithm>
#include <atomic>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyInfo.h"
#include "wincompat/Assert.h"
#include "../Manager/ProviderHolders.h"
#include "Plotwork/Strategy/Stop.h"

namespace Zelv::Plotwork {

using Dealcore::CInstrument;
using Dealcore::CInstrumentLongCode;
using Dealcore::CMarketDataProvider;
using Dealcore::CProvider;
using Dealcore::CTradeProvider;

namespace {

// Every strategy object of every class takes the next value; the first is 0.
std::atomic<int> g_nNextStrategyId{0};

// Gives -1 when there is no provider. GetTradeProviderId passes that value on to its caller, and
// AddInstrument hands it to the portfolio and the instrument manager, so -1 must stay distinct
// from real ids, which are 0 or more.
int ProviderIdOf(CTradeProvider* p) {
  return p != nullptr ? static_cast<CProvider*>(p)->GetProviderId() : -1;
}

}  // namespace

// --- construction -------------------------------------------------------------------

CStrategyBase::CStrategyBase(CStrategySession* pStrategySession, std::string name)
    : m_nStrategyId(g_nNextStrategyId.fetch_add(1)),
      m_nStatus(rsStopped),
      m_bInitialized(false),
      m_bEnabled(true),
      m_bReplaceExisting(false),
      m_strName(std::move(name)),
      m_pFramework(pStrategySession != nullptr ? pStrategySession->m_pFramework : nullptr),
      m_pStrategySession(pStrategySession),
      m_pPortfolio(nullptr),
      m_pParent(nullptr),
      m_pTradeProvider(nullptr),
      m_pMarketDataProvider(nullptr),
      m_pStrategyInstrument(nullptr),
      m_pInnerFunc(m_pFramework != nullptr ? m_pFramework->m_pInnerFunc : nullptr) {
  // The initializers above run before this assertion, which is why they test the session and the
  // framework for null themselves instead of relying on it.
  ZELV_ASSERT(pStrategySession != NULL);
  // A portfolio id below zero is taken to mean that the portfolio is not registered yet. Only then
  // is it added to the manager, so one that already has an id is not entered twice.
  m_pPortfolio = new CPortfolio(m_pFramework, this);
  if (m_pPortfolio->m_nPortfolioId < 0 && m_pFramework != nullptr && m_pFramework->m_pPortfolioManager != nullptr)
    m_pFramework->m_pPortfolioManager->Add(m_pPortfolio);
  m_pStrategyInstrument = new CStrategyInstrument(this);
  NoteBaseTickEntry();
  // Comes last, so that a provider walk which reaches this strategy finds its portfolio and
  // instrument list in place.
  ProviderHolders::AddStrategy(m_pFramework, this);
}

CStrategyBase::~CStrategyBase() {
  // A provider walk that is inside this strategy finishes first.
  ProviderHolders::RemoveStrategy(this);
  // Children go first, while this portfolio still exists: StrategySubscribe made it the parent of
  // their portfolios.
  _RemoveAllStrategy();
  delete m_pStrategyInstrument;
  m_pStrategyInstrument = nullptr;
  std::map<std::string, CStrategyParameterInfo*> parameters;
  std::map<int, std::list<CStop*>> stops;
  {
    // The maps are emptied under the lock but their contents are handled after it. DetachStrategy
    // therefore runs without m_mapMutex, which is not recursive, and a stop that calls RemoveStop
    // from there would not deadlock.
    std::lock_guard<std::mutex> lock(m_mapMutex);
    parameters.swap(m_mapParameter);
    stops.swap(m_mapStop);
    m_bHasStops.store(false);
    m_mapPendingInstrument.clear();
  }
  NoteTickInterestChange();
  for (auto& [name, parameter] : parameters) delete parameter;
  // Stops outliving the strategy keep no pointer to it.
  for (auto& [id, list] : stops)
    for (CStop* stop : list) stop->DetachStrategy(this);
  // The portfolio leaves the manager before it is deleted. It is removed only if the manager
  // returns this very object for the id, so an entry of another portfolio under the same id stays.
  if (m_pPortfolio != nullptr) {
    // The message-69 handler must not find a freed portfolio.
    if (m_pPortfolio->m_nPortfolioId >= 0 && m_pFramework != nullptr && m_pFramework->m_pPortfolioManager != nullptr &&
        m_pFramework->m_pPortfolioManager->GetPortfolioById(m_pPortfolio->m_nPortfolioId) == m_pPortfolio)
      m_pFramework->m_pPortfolioManager->Remove(m_pPortfolio->m_nPortfolioId);
    delete m_pPortfolio;
    m_pPortfolio = nullptr;
  }
}

// A parent owns its children and deletes them here. Both maps are emptied first because they hold
// the same raw pointers: a lookup made while a child is being destroyed must not return it. The
// deletes run outside the lock since a child's destructor runs arbitrary strategy code.
void CStrategyBase::_RemoveAllStrategy() {
  std::map<int, CStrategyBase*> children;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    children.swap(m_mapStrategy);
    m_mapInstrumentStrategy.clear();
    m_bHasInstrumentStrategies.store(false);
  }
  NoteTickInterestChange();
  for (auto& [id, child] : children) delete child;
}

// --- run states ---------------------------------------------------------------------

void CStrategyBase::StrategyInit() {
  if (m_bInitialized) return;
  // Set before the callback, so that a call to StrategyInit from inside OnStrategyInit returns at
  // once instead of recursing.
  m_bInitialized = true;
  OnStrategyInit();
  for (CStrategyBase* child : ChildrenSnapshot()) child->OnStrategyInit();
}

// Starts in a fixed order: state, positions, subscriptions, own callback, children. The state
// comes first because AddInstrument subscribes at once only while the strategy is running.
// OnStrategyStart comes after the subscriptions, so the strategy's code begins with them already
// requested. A disabled strategy skips only its callback; its subscriptions and its children start
// all the same.
void CStrategyBase::DoStart() {
  m_nStatus.store(rsRunning);
  _SyncPosition();
  // A copy, because subscribing calls into other objects, and an instrument added meanwhile would
  // invalidate an iteration over the live vector.
  const std::vector<int> ids = m_pStrategyInstrument->m_vecInstrumentId;
  for (int id : ids) {
    CInstrument* instrument = InstrumentById(id);
    if (instrument == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    StrategySubscribe(instrument);
  }
  if (m_bEnabled) OnStrategyStart();
  for (CStrategyBase* child : ChildrenSnapshot()) {
    // Links the portfolios and registers the child for its instruments before the child starts, so
    // that ticks its start brings in already find their way down.
    StrategySubscribe(child, child->m_pStrategyInstrument, child->m_nStrategyId);
    child->DoStart();
  }
}

// Takes over the positions the trade provider reports. Without a connected provider it returns
// before BeginSnapshot, so the portfolio keeps what it holds rather than being reset by an answer
// that never came.
void CStrategyBase::_SyncPosition() {
  CTradeProvider* provider = GetTradeProvider();
  if (provider == nullptr || !static_cast<CProvider*>(provider)->IsConnected()) return;
  std::vector<Dealcore::CPosition> positions;
  provider->GetPosition(positions);
  // The broker's answer replaces what an earlier one said.
  if (m_pPortfolio != nullptr) m_pPortfolio->BeginSnapshot(ProviderIdOf(provider));
  for (Dealcore::CPosition& position : positions) {
    // A position in an unknown instrument is still handed to the portfolio below; only the
    // instrument list goes without it.
    CInstrument* instrument = InstrumentById(position.m_nInstrumentId);
    if (instrument == nullptr) {
      ZELV_ASSERT(false);
    } else {
      // When the strategy is running, as it is in DoStart, this also subscribes an instrument that
      // was not in the list before.
      AddInstrument(instrument);
    }
    if (m_pPortfolio != nullptr) m_pPortfolio->OnPosition(&position, false, false);
  }
}

void CStrategyBase::DoStop() {
  if (m_nStatus.load() == rsStopped) {
    ZELV_ASSERT(false);
    return;
  }
  // The state changes before OnStrategyStop, so event methods that test IsRunning already turn
  // away whatever arrives during the callback.
  m_nStatus.store(rsStopped);
  if (m_bEnabled) OnStrategyStop();
  // A child that stopped itself already is not stopped a second time.
  for (CStrategyBase* child : ChildrenSnapshot())
    if (child->GetStatus() != rsStopped) child->DoStop();
}

void CStrategyBase::DoSusPend() { m_nStatus.store(rsSuspended); }

void CStrategyBase::DoResume() {}

// The strategy that the session itself runs is stopped through the session. Any other strategy,
// such as a child, stops by itself and leaves the session running.
void CStrategyBase::StrategyStop() {
  if (m_pStrategySession != nullptr &&
      static_cast<CStrategyBase*>(m_pStrategySession->GetStrategy()) == this) {
    m_pStrategySession->Stop();
    return;
  }
  Stop();
}

// Stops first and disconnects afterwards, so OnStrategyStop still runs with the providers
// connected. The pointers are copied out of the lock because ReleaseOwnProvider takes the same
// mutex again.
void CStrategyBase::Stop() {
  DoStop();
  CProvider* trade = nullptr;
  CProvider* md = nullptr;
  {
    // The provider pointers change on the thread removing a provider.
    std::lock_guard<std::mutex> lock(m_mapMutex);
    trade = m_pTradeProvider;
    md = m_pMarketDataProvider;
  }
  ReleaseOwnProvider(trade, true);
  ReleaseOwnProvider(md, false);
}

// Disconnects a provider only if this strategy connected it. For example, if ConnectIfNeeded
// connected provider 4, its id is in m_setConnectedByMe and the provider is released here; if
// provider 4 was up already, the id is missing and the method returns. bTrade chooses between the
// trade and the market data side of the session and the managers.
void CStrategyBase::ReleaseOwnProvider(CProvider* pProvider, bool bTrade) {
  if (pProvider == nullptr || !pProvider->IsConnected()) return;
  const int id = pProvider->GetProviderId();
  // A shared client that was up before this strategy stays connected for the
  // other strategies.
  if (!ConnectedByThisStrategy(id)) return;
  // Pointers held here and in the children are cleared before the provider is disconnected and
  // removed, so that none of them is left pointing at a freed object.
  ForgetProvider(pProvider);
  if (auto* connection = dynamic_cast<Dealcore::CConnectionProvider*>(pProvider)) connection->DisConnect();
  if (bTrade) {
    auto* trade = dynamic_cast<CTradeProvider*>(pProvider);
    // The session does the removal when there is one. The framework's manager is asked directly
    // only without a session or when the provider is not of the expected type.
    if (m_pStrategySession != nullptr && trade != nullptr)
      m_pStrategySession->DisconnDurozEvovar(trade);
    else if (m_pFramework != nullptr && m_pFramework->m_pTradeProviderManager != nullptr)
      m_pFramework->m_pTradeProviderManager->RemoveProvider(pProvider);
  } else {
    auto* md = dynamic_cast<CMarketDataProvider*>(pProvider);
    if (m_pStrategySession != nullptr && md != nullptr)
      m_pStrategySession->DisconnMarketDataClient(md);
    else if (m_pFramework != nullptr && m_pFramework->m_pMarketDataProviderManager != nullptr)
      m_pFramework->m_pMarketDataProviderManager->RemoveProvider(pProvider);
  }
}

// Drops each trace of the provider from this one strategy. Both sides are compared as CProvider
// pointers, because the address of a derived object may differ from that of its base. One provider
// may fill both fields, so both are tested.
void CStrategyBase::ForgetOwnProvider(CProvider* pProvider) {
  if (pProvider == nullptr) return;
  std::lock_guard<std::mutex> lock(m_mapMutex);
  if (m_pTradeProvider != nullptr && static_cast<CProvider*>(m_pTradeProvider) == pProvider)
    m_pTradeProvider = nullptr;
  if (m_pMarketDataProvider != nullptr && static_cast<CProvider*>(m_pMarketDataProvider) == pProvider)
    m_pMarketDataProvider = nullptr;
  m_setConnectedByMe.erase(pProvider->GetProviderId());
  // The provider may be freed and its address taken by another.
  m_nReadyProvider.store(0);
}

// Goes down the whole tree because SetTradeProvider and SetMarketDataProvider hand the same
// pointer to every child.
void CStrategyBase::ForgetProvider(CProvider* pProvider) {
  if (pProvider == nullptr) return;
  ForgetOwnProvider(pProvider);
  for (CStrategyBase* child : ChildrenSnapshot()) child->ForgetProvider(pProvider);
}

bool CStrategyBase::ConnectedByThisStrategy(int nProviderId) const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_setConnectedByMe.count(nProviderId) != 0;
}

// Connects a provider that is not up yet and records that this strategy did it. The id is noted
// only when Connect returns 0 or more; a provider that was already up, or whose Connect failed, is
// not noted, and ReleaseOwnProvider will leave it alone.
void CStrategyBase::ConnectIfNeeded(CProvider* pProvider, bool /*bTrade*/) {
  if (pProvider == nullptr || pProvider->IsConnect()) return;
  auto* connection = dynamic_cast<Dealcore::CConnectionProvider*>(pProvider);
  // Without its connection information a provider cannot log in.
  if (connection == nullptr || pProvider->GetConnectionInfo() == nullptr) return;
  if (connection->Connect(pProvider->GetConnectionInfo()) >= 0) {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_setConnectedByMe.insert(pProvider->GetProviderId());
  }
}

// --- instruments ----------------------------------------------------------------------

CInstrument* CStrategyBase::InstrumentById(int nInstrumentId) const {
  // Null is the single answer for a negative id and for a missing framework or manager, so callers
  // need one test.
  if (nInstrumentId < 0 || m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return nullptr;
  return m_pFramework->m_pInstrumentManager->GetInstrumentById(nInstrumentId);
}

// True means that the instrument is in the list, whether it was added now or was there before.
// Only a new one gets a position in the portfolio and, while the strategy runs, a subscription;
// before the start, DoStart subscribes the whole list.
bool CStrategyBase::AddInstrument(CInstrument* pInstrument) {
  if (pInstrument == nullptr) return false;
  ZELV_ASSERT(pInstrument->m_nID >= 0);
  if (pInstrument->m_nID < 0) return false;
  if (!m_pStrategyInstrument->Add(pInstrument->m_nID)) return true;
  const int providerId = ProviderIdOf(GetTradeProvider());
  if (m_pPortfolio != nullptr) m_pPortfolio->CreatePosition(providerId, pInstrument->m_nID, nullptr, nullptr);
  if (m_nStatus.load() == rsRunning) StrategySubscribe(pInstrument);
  return true;
}

bool CStrategyBase::AddInstrument(int nInstrumentId) {
  CInstrument* instrument = InstrumentById(nInstrumentId);
  if (instrument == nullptr) {
    ZELV_ASSERT(false);
    return false;
  }
  return AddInstrument(instrument);
}

// Finds the instrument by its code through the current trade provider. If it is not known yet, the
// code is kept as pending and false is returned, so false is not final for a non-empty code:
// _AddInstrument tries again. Asking twice for the same code leaves one pending entry, since both
// use the same long code as key.
bool CStrategyBase::AddInstrument(const std::string& instrumentId, const std::string& exchangeId) {
  if (instrumentId.empty()) return false;
  CInstrumentLongCode code(instrumentId, exchangeId);
  const int providerId = ProviderIdOf(GetTradeProvider());
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;
  CInstrument record;
  if (manager != nullptr && manager->GetInstrument(providerId, record, code.m_strInstrumentID, code.m_strExchangeID)) {
    // The manager's own copy outlives this call; the record is the fallback.
    CInstrument* held = record.m_nID >= 0 ? manager->GetInstrumentById(record.m_nID) : nullptr;
    return AddInstrument(held != nullptr ? held : &record);
  }
  std::lock_guard<std::mutex> lock(m_mapMutex);
  m_mapPendingInstrument[code.GetLongCode()] = code;
  return false;
}

// A failed id does not end the loop; the ids after it are still tried.
void CStrategyBase::AddInstrument(const std::vector<int>& ids) {
  for (int id : ids) AddInstrument(id);
}

void CStrategyBase::AddInstrument(const std::vector<CInstrumentLongCode>& codes) {
  for (const CInstrumentLongCode& code : codes) AddInstrument(code.m_strInstrumentID, code.m_strExchangeID);
}

void CStrategyBase::AddInstrument(const std::vector<CInstrument*>& instruments) {
  for (CInstrument* instrument : instruments) AddInstrument(instrument);
}

// Enters the id in the list and nothing more: no position is created and nothing is subscribed,
// unlike AddInstrument.
void CStrategyBase::AddInstrumentId(CInstrument* pInstrument) {
  if (pInstrument == nullptr || pInstrument->m_nID < 0) {
    ZELV_ASSERT(false);
    return;
  }
  m_pStrategyInstrument->Add(pInstrument->m_nID);
}

// Tries the pending codes again, here and in the children. It walks a copy because AddInstrument
// locks m_mapMutex itself. A code is erased only after it was added; one that is still unknown
// stays pending.
void CStrategyBase::_AddInstrument() {
  std::map<std::string, CInstrumentLongCode> pending;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    pending = m_mapPendingInstrument;
  }
  for (auto& [key, code] : pending) {
    if (AddInstrument(code.m_strInstrumentID, code.m_strExchangeID)) {
      std::lock_guard<std::mutex> lock(m_mapMutex);
      m_mapPendingInstrument.erase(key);
    }
  }
  for (CStrategyBase* child : ChildrenSnapshot()) child->_AddInstrument();
}

std::map<std::string, CInstrumentLongCode> CStrategyBase::GetPendingInstruments() const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_mapPendingInstrument;
}

// --- subscriptions ----------------------------------------------------------------------

CTradeProvider* CStrategyBase::GetStrategyTradeProvider(CStrategyBase* pStrategy, CInstrument* pInstrument) {
  // The provider named by the instrument wins over the strategy's own, so a strategy can hold
  // instruments of several providers. An unknown provider id falls through to the strategy.
  if (pInstrument != nullptr && pInstrument->m_nProviderId >= 0 && m_pFramework != nullptr &&
      m_pFramework->m_pTradeProviderManager != nullptr) {
    if (CTradeProvider* own = m_pFramework->m_pTradeProviderManager->GetProviderByID(pInstrument->m_nProviderId))
      return own;
  }
  return pStrategy != nullptr ? pStrategy->GetTradeProvider() : nullptr;
}

// Tries three sources in turn: the market data provider that belongs to the connection of the
// instrument's trade provider, then that of the given strategy, then that of this one. The first
// needs the trade provider to be up and to have connection information, since that information is
// the search key.
CMarketDataProvider* CStrategyBase::GetStrategyMarketDataProvider(CStrategyBase* pStrategy, CInstrument* pInstrument) {
  if (pInstrument != nullptr && pInstrument->m_nProviderId >= 0 && m_pFramework != nullptr &&
      m_pFramework->m_pTradeProviderManager != nullptr && m_pFramework->m_pMarketDataProviderManager != nullptr) {
    CTradeProvider* trade = m_pFramework->m_pTradeProviderManager->GetProviderByID(pInstrument->m_nProviderId);
    CProvider* base = trade;
    if (base != nullptr && base->IsConnect() && base->GetConnectionInfo() != nullptr) {
      if (CMarketDataProvider* md =
              m_pFramework->m_pMarketDataProviderManager->GetMarketDataProvider(base->GetConnectionInfo()))
        return md;
    }
  }
  if (pStrategy != nullptr) {
    if (CMarketDataProvider* md = pStrategy->GetMarketDataProvider()) return md;
  }
  return GetMarketDataProvider();
}

void CStrategyBase::SubscribeForStrategy(CStrategyBase* pStrategy, CInstrument* pInstrument) {
  // The trade side is connected before the market data provider is looked up, because
  // GetStrategyMarketDataProvider accepts the instrument's trade provider only once IsConnect
  // holds.
  ConnectIfNeeded(GetStrategyTradeProvider(pStrategy, pInstrument), true);
  CMarketDataProvider* md = GetStrategyMarketDataProvider(pStrategy, pInstrument);
  if (md == nullptr) {
    ZELV_ASSERT(false);
    return;
  }
  ConnectIfNeeded(md, false);
  if (m_pStrategySession != nullptr)
    m_pStrategySession->AddSubscribe(static_cast<CProvider*>(md)->GetProviderId(), pInstrument);
}

// Subscribes for this strategy and then reports the instrument to the parent. For example,
// strategy 5 subscribing instrument 12 makes its parent list strategy 5 under 12, and that is how
// ticks for 12 come down from the parent.
void CStrategyBase::StrategySubscribe(CInstrument* pInstrument) {
  if (pInstrument == nullptr) return;
  SubscribeForStrategy(this, pInstrument);
  if (m_pParent != nullptr && pInstrument->m_nID >= 0) {
    // A list on the stack is enough, as the parent copies the ids and keeps no pointer to it.
    CStrategyInstrument ids(this);
    ids.Add(pInstrument->m_nID);
    m_pParent->StrategySubscribe(this, &ids, m_nStrategyId);
  }
}

// Registers pStrategy with this parent for the given instruments, subscribes them and repeats the
// step one level up with this strategy as the child. Say A owns B, B owns C, and C subscribes 12:
// B lists C under 12 and A lists B under 12, so a tick for 12 travels from A to B to C.
void CStrategyBase::StrategySubscribe(CStrategyBase* pStrategy, CStrategyInstrument* pIds, int nStrategyId) {
  if (pStrategy == nullptr || pIds == nullptr || pStrategy == this) {
    ZELV_ASSERT(false);
    return;
  }
  if (pStrategy->m_pPortfolio != nullptr) pStrategy->m_pPortfolio->SetParent(m_pPortfolio);
  const std::vector<int> ids = pIds->m_vecInstrumentId;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    for (int id : ids) {
      // Registered once per instrument: a child started by its parent is
      // entered by the parent and again by its own start.
      std::list<CStrategyBase*>& list = m_mapInstrumentStrategy[id];
      if (std::find(list.begin(), list.end(), pStrategy) == list.end()) list.push_back(pStrategy);
    }
    // Mirrors the map in an atomic flag, which DoMarketData reads without taking the lock. It is
    // set under the lock so that flag and map agree.
    m_bHasInstrumentStrategies.store(!m_mapInstrumentStrategy.empty());
  }
  if (!ids.empty()) NoteTickInterestChange();
  for (int id : ids) {
    CInstrument* instrument = InstrumentById(id);
    if (instrument == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    SubscribeForStrategy(pStrategy, instrument);
  }
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    // Has no effect if the child is already entered; emplace keeps the existing entry.
    m_mapStrategy.emplace(pStrategy->m_nStrategyId, pStrategy);
  }
  if (m_pParent != nullptr) m_pParent->StrategySubscribe(this, pIds, nStrategyId);
}

// Gathers the symbols of all the provider's exchanges into one set and connects market data once
// for the lot. With nothing gathered, no connection is made.
void CStrategyBase::SubscribeAll(int nProviderId) {
  if (m_pStrategySession == nullptr) return;
  CTradeProvider* provider = m_pStrategySession->GetTradeProvider(nProviderId);
  if (provider == nullptr) return;
  std::vector<Dealcore::CExchange> exchanges;
  provider->GetExchange(exchanges);
  Dealcore::CSubscribeInstrument set;
  for (Dealcore::CExchange& exchange : exchanges) {
    std::vector<std::string>& list = set.m_mapSubscribe[exchange.m_strExchangeID];
    std::vector<CInstrument*> instruments;
    provider->GetInstrument(exchange.m_strExchangeID, instruments, false);
    for (CInstrument* instrument : instruments) {
      // The symbol is copied before the instrument is deleted on the next line.
      if (instrument != nullptr) list.push_back(instrument->m_strSymbol);
      delete instrument;  // the caller owns what the provider answers
    }
  }
  if (set.GetCount() > 0)
    m_pStrategySession->ConnectMarketDataClient(static_cast<CProvider*>(provider)->GetConnectionInfo(), &set);
}

// --- providers ---------------------------------------------------------------------------

CTradeProvider* CStrategyBase::OwnTradeProvider() const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_pTradeProvider;
}

CMarketDataProvider* CStrategyBase::OwnMarketDataProvider() const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_pMarketDataProvider;
}

// The strategy's own provider counts only while it is connected; otherwise the session is asked
// with -1, which names no particular provider. The lock covers just the pointer read, so the
// session is not called with the mutex held.
CTradeProvider* CStrategyBase::GetTradeProvider() {
  CTradeProvider* own = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    own = m_pTradeProvider;
  }
  if (own != nullptr && static_cast<CProvider*>(own)->IsConnected()) return own;
  return m_pStrategySession != nullptr ? m_pStrategySession->GetTradeProvider(-1) : nullptr;
}

CMarketDataProvider* CStrategyBase::GetMarketDataProvider() {
  CMarketDataProvider* own = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    own = m_pMarketDataProvider;
  }
  if (own != nullptr && static_cast<CProvider*>(own)->IsConnected()) return own;
  if (m_pStrategySession == nullptr) return nullptr;
  // Data from the same login as the trade provider is preferred over whatever the session offers
  // for -1.
  if (CTradeProvider* trade = GetTradeProvider()) {
    if (CMarketDataProvider* md =
            m_pStrategySession->GetMarketDataByUser(static_cast<CProvider*>(trade)->GetConnectionInfo()))
      return md;
  }
  return m_pStrategySession->GetMarketDataProvider(-1);
}

CTradeProvider* CStrategyBase::GetTradeProviderById(int nProviderId) {
  return m_pStrategySession != nullptr ? m_pStrategySession->GetTradeProvider(nProviderId) : nullptr;
}

// An id of 0 or more is returned as it is, without checking that such a provider exists. So 3
// gives 3, while -1 gives the id of the current trade provider, or -1 if there is none.
int CStrategyBase::GetTradeProviderId(int nId) {
  if (nId >= 0) return nId;
  return ProviderIdOf(GetTradeProvider());
}

int CStrategyBase::GetMarketDataProviderId(int nId) {
  if (nId >= 0) return nId;
  CMarketDataProvider* md = GetMarketDataProvider();
  return md != nullptr ? static_cast<CProvider*>(md)->GetProviderId() : -1;
}

// Replaces the provider in this strategy and in all its children, including any they had set for
// themselves. Null clears the pointers but registers nothing with the session or the manager.
void CStrategyBase::SetTradeProvider(CTradeProvider* pProvider) {
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_pTradeProvider = pProvider;
  }
  if (pProvider != nullptr && m_pStrategySession != nullptr) m_pStrategySession->AddTradeProvider(pProvider, false, false);
  for (CStrategyBase* child : ChildrenSnapshot()) child->SetTradeProvider(pProvider);
  if (pProvider != nullptr && m_pFramework != nullptr && m_pFramework->m_pTradeProviderManager != nullptr)
    m_pFramework->m_pTradeProviderManager->AddProvider(pProvider);
}

void CStrategyBase::SetMarketDataProvider(CMarketDataProvider* pProvider) {
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_pMarketDataProvider = pProvider;
  }
  if (pProvider != nullptr && m_pStrategySession != nullptr) m_pStrategySession->AddMarketDataProvider(pProvider, false);
  for (CStrategyBase* child : ChildrenSnapshot()) child->SetMarketDataProvider(pProvider);
  if (pProvider != nullptr && m_pFramework != nullptr && m_pFramework->m_pMarketDataProviderManager != nullptr)
    m_pFramework->m_pMarketDataProviderManager->AddProvider(pProvider);
}

bool CStrategyBase::TickProviderReady() {
  CTradeProvider* provider = GetTradeProvider();
  if (provider == nullptr) return false;
  // What kind of provider it is (low bits beside its address) is found once
  // per provider, not on every tick.
  constexpr std::uintptr_t kStrategy = 1, kClient = 2, kOther = 3, kMask = 3;
  // The address and the kind share one word, so a reader can't pair one provider's address with
  // another's kind. A client at 0x1000 is stored as 0x1002: masking off the low two bits gives
  // back 0x1000, and the bits themselves give 2. An address that uses those bits can't be packed
  // and takes the uncached path.
  const auto address = reinterpret_cast<std::uintptr_t>(provider);
  if ((address & kMask) != 0) return TradeProviderReady(provider);
  // Starts from 0 after ForgetOwnProvider, which matches no provider's address and so forces the
  // kind to be found again.
  std::uintptr_t cached = m_nReadyProvider.load(std::memory_order_acquire);
  if ((cached & ~kMask) != address) {
    std::uintptr_t kind = kOther;
    if (dynamic_cast<CStrategyBase*>(provider) != nullptr)
      kind = kStrategy;
    else if (dynamic_cast<CDurozEvovar*>(provider) != nullptr)
      kind = kClient;
    cached = address | kind;
    m_nReadyProvider.store(cached, std::memory_order_release);
  }
  switch (cached & kMask) {
    case kStrategy:
      return true;
    case kClient: {
      // The static_cast is valid because kClient is stored only after a dynamic_cast to the same
      // type succeeded.
      auto* client = static_cast<CDurozEvovar*>(provider);
      if (client->GetTradeApiProxy() == nullptr) return false;
      if (!static_cast<CProvider*>(provider)->IsConnected()) return false;
      const int status = client->GetApiStatus();
      return status == Dealcore::tasIdle || status == Dealcore::tasOrderInsertSent ||
             status == Dealcore::tasOrderCancelSent;
    }
    default:
      return false;
  }
}

// The uncached form of the test in TickProviderReady. Both must accept the same states; otherwise
// the answer would depend on how the provider's address is aligned.
bool CStrategyBase::TradeProviderReady(CTradeProvider* pProvider) {
  if (pProvider == nullptr) return false;
  // A sell-side strategy acting as a provider is always ready.
  if (dynamic_cast<CStrategyBase*>(pProvider) != nullptr) return true;
  auto* client = dynamic_cast<CDurozEvovar*>(pProvider);
  if (client == nullptr || client->GetTradeApiProxy() == nullptr) return false;
  if (!static_cast<CProvider*>(pProvider)->IsConnected()) return false;
  // Ticks go on while an order or a cancel is in flight.
  const int status = client->GetApiStatus();
  return status == Dealcore::tasIdle || status == Dealcore::tasOrderInsertSent ||
         status == Dealcore::tasOrderCancelSent;
}

// --- parameters --------------------------------------------------------------------------

void CStrategyBase::AddParameter(const std::string& name, int nType, void* pValue, const std::string& description) {
  // Adding a name again updates the existing object, so a pointer got from GetParameter stays
  // valid and shows the new values. Only the pointer pValue is stored, so the variable behind it
  // must live as long as the parameter is in use.
  if (name.empty()) return;
  std::lock_guard<std::mutex> lock(m_mapMutex);
  CStrategyParameterInfo*& parameter = m_mapParameter[name];
  if (parameter == nullptr) parameter = new CStrategyParameterInfo;
  parameter->m_nType = nType;
  parameter->m_strDescription = description;
  parameter->m_strName = name;
  parameter->m_pValue = pValue;
}

// The strategy keeps ownership; the object is deleted in the destructor and callers must not free
// it.
CStrategyParameterInfo* CStrategyBase::GetParameter(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapParameter.find(name);
  return it != m_mapParameter.end() ? it->second : nullptr;
}

std::size_t CStrategyBase::GetParameterCount() const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_mapParameter.size();
}

}  // namespace Zelv::Plotwork
