// The event entry points of the strategy base: each decides whether an event
// reaches the strategy at all, calls the strategy's own callback and passes
// the event on to children, registered strategies and stops. No lock is held
// while a callback runs; every walk is over a snapshot.
#include <algorithm>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/StrategyBase.h"
#include "Plotwork/Strategy/StrategyInfo.h"
#include "wincompat/Assert.h"
#include "Plotwork/Strategy/Stop.h"

namespace Zelv::Plotwork {

using Dealcore::CAccountData;
using Dealcore::CBarData;
using Dealcore::CDepthMarketData;
using Dealcore::COrder;

// --- registries ---------------------------------------------------------------------

std::vector<CStrategyBase*> CStrategyBase::ChildrenSnapshot() const {
  // The children come out in ascending strategy id, the order of the map. Only pointers are
  // copied, so the snapshot does not keep a child alive.
  std::lock_guard<std::mutex> lock(m_mapMutex);
  std::vector<CStrategyBase*> out;
  out.reserve(m_mapStrategy.size());
  for (auto& [id, child] : m_mapStrategy) out.push_back(child);
  return out;
}

std::vector<CStrategyBase*> CStrategyBase::GetChildren() const { return ChildrenSnapshot(); }

std::vector<CStrategyBase*> CStrategyBase::GetInstrumentStrategies(int nInstrumentId) const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapInstrumentStrategy.find(nInstrumentId);
  if (it == m_mapInstrumentStrategy.end()) return {};
  return {it->second.begin(), it->second.end()};
}

// The result may be out of date by the time it is walked, since a callback can remove a stop. The
// walks therefore ask HasStop again before touching each one.
std::vector<CStop*> CStrategyBase::StopsSnapshot(int nInstrumentId) const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapStop.find(nInstrumentId);
  if (it == m_mapStop.end()) return {};
  return {it->second.begin(), it->second.end()};
}

CStrategyBase* CStrategyBase::GetStrategyById(int nId) const {
  if (nId < 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapStrategy.find(nId);
  return it != m_mapStrategy.end() ? it->second : nullptr;
}

void CStrategyBase::AddStrategy(CStrategyBase* pChild) { AddStrategy(pChild, true); }

// Takes ownership of the child, which _RemoveAllStrategy later deletes. The child gets the
// parent's session and run state. Under a running parent it is also subscribed at once and, with
// bStart, started; under a stopped parent both are left to the parent's DoStart.
void CStrategyBase::AddStrategy(CStrategyBase* pChild, bool bStart) {
  if (pChild == nullptr) return;
  // A strategy cannot own itself.
  if (pChild == this) {
    // Repeats the condition so that the assertion's text shows what was violated; in this branch
    // it is false.
    ZELV_ASSERT(pChild != this);
    return;
  }
  pChild->m_pStrategySession = m_pStrategySession;
  pChild->m_pParent = this;
  pChild->m_nStatus.store(m_nStatus.load());
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_mapStrategy.emplace(pChild->m_nStrategyId, pChild);
  }
  if (m_nStatus.load() == rsRunning) {
    StrategySubscribe(pChild, pChild->m_pStrategyInstrument, pChild->m_nStrategyId);
    if (bStart) pChild->DoStart();
  }
}

// Files the stop under its instrument, so that a tick or bar looks only at the stops for its own
// id. The strategy does not own the stop: its destructor detaches stops and does not delete them.
void CStrategyBase::AddStop(CStop* pStop) {
  if (pStop == nullptr || pStop->m_nInstrumentId < 0) {
    ZELV_ASSERT(false);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_mapStop[pStop->m_nInstrumentId].push_back(pStop);
    m_bHasStops.store(true);
  }
  // Follows the map update, so whoever sees the new epoch and collects again finds the new stop.
  NoteTickInterestChange();
}

void CStrategyBase::RemoveStop(CStop* pStop) {
  if (pStop == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    // Compares pointers only and searches every instrument, so the stop's own fields are not read.
    // Lists that become empty are erased; otherwise the map would never count as empty and
    // m_bHasStops would stay set after the last stop is gone.
    for (auto it = m_mapStop.begin(); it != m_mapStop.end();) {
      it->second.remove(pStop);
      it = it->second.empty() ? m_mapStop.erase(it) : std::next(it);
    }
    m_bHasStops.store(!m_mapStop.empty());
  }
  NoteTickInterestChange();
}

// --- what a tick can reach ------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> g_nTickInterestEpoch{0};
}  // namespace

// One counter serves all strategies and grows with each change of stops or registered strategies.
// A caller that keeps the value of TickInterestEpoch can compare it later to learn whether ids
// from CollectTickInterest are out of date.
void CStrategyBase::NoteTickInterestChange() { g_nTickInterestEpoch.fetch_add(1); }

std::uint64_t CStrategyBase::TickInterestEpoch() { return g_nTickInterestEpoch.load(); }

// Appends to ids without clearing it and without removing duplicates. With 7 in the own list, a
// stop on 7 and a child registered for 9, it adds 7, 7 and 9.
void CStrategyBase::CollectTickInterest(std::vector<int>& ids) const {
  if (m_pStrategyInstrument != nullptr)
    ids.insert(ids.end(), m_pStrategyInstrument->m_vecInstrumentId.begin(),
               m_pStrategyInstrument->m_vecInstrumentId.end());
  std::lock_guard<std::mutex> lock(m_mapMutex);
  for (auto& [id, list] : m_mapStop)
    if (!list.empty()) ids.push_back(id);
  for (auto& [id, list] : m_mapInstrumentStrategy)
    if (!list.empty()) ids.push_back(id);
}

// g++ turns a pointer to a virtual member bound to an object into the
// address of the function that the object's virtual table holds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
namespace {
using TickEntry = void (*)(CStrategyBase*, CDepthMarketData*);
std::atomic<TickEntry> g_baseTickEntry{nullptr};
TickEntry TickEntryOf(CStrategyBase* pStrategy) {
  return (TickEntry)(pStrategy->*(&CStrategyBase::DoMarketData));
}
}  // namespace

void CStrategyBase::NoteBaseTickEntry() {
  // Called while the object is still a CStrategyBase: its table holds the
  // base's entry.
  if (g_baseTickEntry.load() == nullptr) g_baseTickEntry.store(TickEntryOf(this));
}

// True when the object's class overrides DoMarketData, because such an override may act on ticks
// for ids that CollectTickInterest does not report. If the base entry is not known, the answer is
// also true, so no tick is withheld by mistake.
bool CStrategyBase::HandlesEveryTick() {
  const TickEntry base = g_baseTickEntry.load();
  return base == nullptr || TickEntryOf(this) != base;
}
#pragma GCC diagnostic pop

// Compares the pointer without following it, so it can be asked about a stop that has already been
// removed.
bool CStrategyBase::HasStop(int nInstrumentId, CStop* pStop) const {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapStop.find(nInstrumentId);
  return it != m_mapStop.end() && std::find(it->second.begin(), it->second.end(), pStop) != it->second.end();
}

void CStrategyBase::PrintLine(std::string text) {
  // The text goes in as an argument and not as the format, so percent signs in it are printed as
  // they are.
  if (m_pFramework != nullptr) m_pFramework->AddLog("%s", text.c_str());
}

// Asks the session for the order's provider and takes a null answer as not connected. An order
// without a provider id is a caller's error and is asserted.
bool CStrategyBase::_OrderProviderIsConnected(COrder* pOrder) {
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) {
    ZELV_ASSERT(false);
    return false;
  }
  return m_pStrategySession != nullptr && m_pStrategySession->GetTradeProvider(pOrder->m_nProviderId) != nullptr;
}

// --- order events -----------------------------------------------------------------------

// Rule of every order event: running, an order of a strategy whose provider
// the session holds connected; the own callback when enabled; then the child
// the order belongs to.
template <class OnFn, class DoFn, class... Args>
void CStrategyBase::OrderEvent(COrder* pOrder, OnFn onFn, DoFn doFn, Args... args) {
  // The strategy's own callback also runs for orders of its children, so a parent sees their
  // events before they do. Each child applies the same tests again in its own Do method.
  if (!IsRunning() || pOrder == nullptr || pOrder->m_nStrategyID < 0) return;
  if (!_OrderProviderIsConnected(pOrder)) return;
  if (m_bEnabled) (this->*onFn)(pOrder, args...);
  // Ends the descent by itself: a strategy is not its own child, so its own id finds nothing. With
  // parent 0 and child 1, an order of strategy 1 calls the parent's callback, then the child's,
  // and the child's lookup of 1 returns null.
  if (CStrategyBase* child = GetStrategyById(pOrder->m_nStrategyID)) (child->*doFn)(pOrder, args...);
}

// Passes the Do method itself as the step for the child, so the event goes down under the same
// name. A call through a pointer to a virtual member still reaches the override of the object's
// class.
#define ZELV_ORDER_EVENT(DoName, OnName)                                            \
  void CStrategyBase::DoName(COrder* pOrder) {                                      \
    OrderEvent(pOrder, &CStrategyBase::OnName, &CStrategyBase::DoName);       \
  }

ZELV_ORDER_EVENT(DoSendOrder, OnSendOrder)
ZELV_ORDER_EVENT(DoOrderCanceled, OnOrderCanceled)
ZELV_ORDER_EVENT(DoOrderDone, OnOrderDone)
ZELV_ORDER_EVENT(DoOrderTraded, OnOrderTraded)
ZELV_ORDER_EVENT(DoOrderPartTraded, OnOrderPartTraded)
ZELV_ORDER_EVENT(DoPendingNewOrder, OnPendingNewOrder)
ZELV_ORDER_EVENT(DoNewOrder, OnNewOrder)
ZELV_ORDER_EVENT(DoActionOrder, OnActionOrder)
ZELV_ORDER_EVENT(DoOrderFailed, OnOrderFailed)
ZELV_ORDER_EVENT(DoActionOrderFailed, OnActionOrderFailed)
ZELV_ORDER_EVENT(DoOrderError, OnOrderError)
ZELV_ORDER_EVENT(DoReplaceOrderCanceled, OnReplaceOrderCanceled)
ZELV_ORDER_EVENT(DoReplaceSendNewOrder, OnReplaceSendNewOrder)
#undef ZELV_ORDER_EVENT

void CStrategyBase::DoOrderStatusChanged(COrder* pOrder, int nPreviousStatus) {
  // The previous status travels through the extra arguments of OrderEvent and reaches every level
  // unchanged.
  OrderEvent(pOrder, &CStrategyBase::OnOrderStatusChanged, &CStrategyBase::DoOrderStatusChanged,
             nPreviousStatus);
}

void CStrategyBase::DoNewReplaceOrder(Dealcore::CReplaceOrder* pReplace) {
  if (pReplace == nullptr) return;
  // The old order decides on its own whether the event passes and to which child it goes; the new
  // order is only handed along to the callback.
  COrder* order = &pReplace->m_oldOrder;
  if (!IsRunning() || order->m_nStrategyID < 0) return;
  if (!_OrderProviderIsConnected(order)) return;
  if (m_bEnabled) OnNewReplaceOrder(order, &pReplace->m_newOrder);
  if (CStrategyBase* child = GetStrategyById(order->m_nStrategyID)) child->DoNewReplaceOrder(pReplace);
}

void CStrategyBase::DoExecutionReport(Dealcore::CExecutionReport* pReport) {
  if (pReport == nullptr || !IsRunning()) return;
  // A report is judged by the order inside it, with the same tests as OrderEvent. It has its own
  // method because the callbacks take the report and not the order.
  COrder* order = &pReport->m_order;
  if (order->m_nStrategyID < 0) return;
  if (!_OrderProviderIsConnected(order)) return;
  if (m_bEnabled) OnExecutionReport(pReport);
  if (CStrategyBase* child = GetStrategyById(order->m_nStrategyID)) child->DoExecutionReport(pReport);
}

void CStrategyBase::DoTrade(COrder* pOrder, Dealcore::CTrade* pTrade) {
  if (!IsRunning() || pOrder == nullptr || pTrade == nullptr) return;
  if (!_OrderProviderIsConnected(pOrder)) return;
  if (m_bEnabled) OnTrade(pOrder, pTrade);
}

// --- market data and bars -------------------------------------------------------------------

void CStrategyBase::DoMarketData(CDepthMarketData* pTick) {
  // The tests run from cheap to dear, since this is called for each tick. With instrument 7 in the
  // list, no stops and no registered strategies, a tick for 9 ends at the two flags, without a
  // lock or a look at the provider.
  if (!IsRunning() || pTick == nullptr) return;
  const int id = pTick->m_nInstrumentID;
  // A tick that neither the strategy, nor a stop, nor a registered strategy
  // can take does nothing: it is passed by before the provider is looked at.
  const bool own = m_bEnabled && m_pStrategyInstrument->Contains(id);
  if (!own && !m_bHasStops.load() && !m_bHasInstrumentStrategies.load()) return;
  // A provider that is not ready holds the tick back from everything below: the own callback, the
  // stops and the registered strategies.
  if (!TickProviderReady()) return;
  if (own) OnMarketData(pTick);
  // The flag is read again because OnMarketData may just have added the first stop or removed the
  // last. HasStop is asked for each stop because the one before it may have removed it.
  if (m_bHasStops.load())
    for (CStop* stop : StopsSnapshot(id))
      if (HasStop(id, stop) && stop->m_bConnected) stop->OnNewMarketData(pTick);
  // A registered strategy goes through this whole method itself, with its own state, instrument
  // list and stops.
  if (m_bHasInstrumentStrategies.load())
    for (CStrategyBase* strategy : GetInstrumentStrategies(id)) strategy->DoMarketData(pTick);
}

// Bars do not depend on the trade provider: TickProviderReady is not asked here. Stops receive
// them under the same rule as ticks, with HasStop asked before each call.
void CStrategyBase::DoBar(CBarData* pBar) {
  if (!IsRunning() || pBar == nullptr) return;
  const int id = pBar->m_nInstrumentID;
  if (m_bEnabled && m_pStrategyInstrument->Contains(id)) OnBar(pBar);
  for (CStop* stop : StopsSnapshot(id))
    if (HasStop(id, stop) && stop->m_bConnected) stop->OnBar(pBar);
  for (CStrategyBase* strategy : GetInstrumentStrategies(id)) strategy->DoBar(pBar);
}

void CStrategyBase::DoBarOpen(CBarData* pBar) {
  if (!IsRunning() || pBar == nullptr) return;
  const int id = pBar->m_nInstrumentID;
  // The strategy comes before those registered with it, as in DoBar; stops get no call when a bar
  // opens.
  if (m_bEnabled && m_pStrategyInstrument->Contains(id)) OnBarOpen(pBar);
  for (CStrategyBase* strategy : GetInstrumentStrategies(id)) strategy->DoBarOpen(pBar);
}

void CStrategyBase::DoBarSlice(CBarData* pBar) {
  if (!IsRunning() || pBar == nullptr) return;
  if (m_bEnabled && m_pStrategyInstrument->Contains(pBar->m_nInstrumentID)) OnBarSlice(pBar);
}

void CStrategyBase::DoStopChangeStatus(CStop*) {}

// --- positions ----------------------------------------------------------------------------------

#define ZELV_POSITION_EVENT(DoName, OnName)                                                  \
  void CStrategyBase::DoName(CPortfolioPosition* pPosition) {                                \
    if (!IsRunning()) return;                                                                \
    if (pPosition == nullptr || pPosition->m_pPortfolio == nullptr) {                        \
      ZELV_ASSERT(false);                                                                    \
      return;                                                                                \
    }                                                                                        \
    if (m_bEnabled && pPosition->m_pPortfolio == m_pPortfolio) OnName(pPosition);            \
    for (CStrategyBase* child : ChildrenSnapshot()) child->DoName(pPosition);                \
  }

// A position is offered to the whole tree, and each strategy compares its portfolio with the
// position's. The callback thus runs only in the strategy that owns the portfolio, while its
// parents just pass the position on.
ZELV_POSITION_EVENT(DoPositionOpend, OnPositionOpend)
ZELV_POSITION_EVENT(DoPositionChanged, OnPositionChanged)
ZELV_POSITION_EVENT(DoPositionClosed, OnPositionClosed)
#undef ZELV_POSITION_EVENT

// --- account, exchange and instrument-list events -------------------------------------------

#define ZELV_RECORD_EVENT(DoName, OnName, Type)                               \
  void CStrategyBase::DoName(Type* pRecord) {                                 \
    if (!IsRunning() || pRecord == nullptr) return;                           \
    if (m_bEnabled) OnName(pRecord);                                          \
    for (CStrategyBase* child : ChildrenSnapshot()) child->DoName(pRecord);   \
  }

ZELV_RECORD_EVENT(DoExchangeStatusChange, OnExchangeStatusChange, Dealcore::CExchangeStatus)
ZELV_RECORD_EVENT(DoTradeConnected, OnTradeConnected, CAccountData)
ZELV_RECORD_EVENT(DoMarketDataConnected, OnMarketDataConnected, CAccountData)
ZELV_RECORD_EVENT(DoTradeDisconnected, OnTradeDisconnected, CAccountData)
ZELV_RECORD_EVENT(DoMarketDataDisconnected, OnMarketDataDisconnected, CAccountData)
ZELV_RECORD_EVENT(DoTradeReConnected, OnTradeReConnected, CAccountData)
ZELV_RECORD_EVENT(DoMarketDataReConnected, OnMarketDataReConnected, CAccountData)
#undef ZELV_RECORD_EVENT

void CStrategyBase::DoInstrumentBegin(int nProviderId) {
  // A strategy that is not running also keeps the event from its children, even if one of them is
  // running.
  if (!IsRunning()) return;
  // Being disabled silences only this strategy's callback; the children still get the event and
  // decide for themselves.
  if (m_bEnabled) OnInstrumentBegin(nProviderId);
  for (CStrategyBase* child : ChildrenSnapshot()) child->DoInstrumentBegin(nProviderId);
}

void CStrategyBase::DoInstrumentEnd(int nProviderId) {
  if (!IsRunning()) return;
  if (m_bEnabled) OnInstrumentEnd(nProviderId);
  for (CStrategyBase* child : ChildrenSnapshot()) child->DoInstrumentEnd(nProviderId);
}

void CStrategyBase::DoInstrumentAdded(Dealcore::CInstrument* pInstrument) {
  if (IsRunning()) OnInstrumentAdded(pInstrument);
}

void CStrategyBase::DoInstrumentRemoved(Dealcore::CInstrument* pInstrument) {
  if (IsRunning()) OnInstrumentRemoved(pInstrument);
}

void CStrategyBase::DoError(Dealcore::CErrorMsg* pError) {
  if (!IsRunning()) return;
  if (pError != nullptr && m_bEnabled) OnError(pError);
  for (CStrategyBase* child : ChildrenSnapshot()) child->DoError(pError);
}

// Unlike the other events, this one tests neither the run state nor m_bEnabled, so a parameter can
// be changed while the strategy is stopped and OnParamChange still hears of it.
void CStrategyBase::DoParamChange(CStrategyParameterInfo* pParameter) {
  if (pParameter != nullptr) OnParamChange(pParameter);
  for (CStrategyBase* child : ChildrenSnapshot()) child->DoParamChange(pParameter);
}

}  // namespace Zelv::Plotwork
