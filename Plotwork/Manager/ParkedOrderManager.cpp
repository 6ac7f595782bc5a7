/*
 * Keeps orders that wait to be sent. One list owns each parked order, and a second list points at
 * those of the local condition type, which wait for market data to meet their condition. An added
 * order gets an id and joins the lists; RefreshLocal tests the waiting ones and hands a match to
 * COrderManager, while SendOrder sends one on request. The lists change only under m_mutex.
 * Sending and change notices happen with that lock released, so after a send the code looks the
 * pointer up again before it touches the parked order.
 */
#include "Plotwork/Manager/ParkedOrderManager.h"

#include <algorithm>
#include <cstring>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Tickhall/QuoteManager.h"
#include "wincompat/Interlocked.h"

namespace Zelv::Plotwork {

using Dealcore::COrder;
using Dealcore::COrderCondition;
using Dealcore::CParkedOrder;
using Dealcore::CTradeProvider;

namespace {

// AddNewParkedOrder refuses this type without a condition, and AddParkedOrder puts it on the
// waiting list as well as the owning one.
constexpr int kLocalConditionType = 3;

// Compares addresses and never follows p, so it can be asked about an order that may have been
// freed meanwhile.
bool Contains(const std::vector<CParkedOrder*>& v, const CParkedOrder* p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

// The last element equal to the order (same id and instrument); end when none.
std::vector<CParkedOrder*>::iterator FindLastEqual(std::vector<CParkedOrder*>& v, const CParkedOrder& order) {
  // Stepping back before reading lets the walk start at end(), and an empty vector skips the loop.
  for (auto it = v.end(); it != v.begin();) {
    --it;
    if (**it == order) return it;
  }
  return v.end();
}

}  // namespace

CParkedOrderManager::CParkedOrderManager(CFramework* pFramework) : m_pFramework(pFramework) {}

CParkedOrderManager::~CParkedOrderManager() {
  // No notice: the framework is going.
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // The waiting list only borrows its pointers, so it is cleared without deleting; the loop over
  // the owning list frees each order once.
  m_arrLocalOrder.clear();
  for (CParkedOrder* parked : m_arrParkedOrder) delete parked;
  m_arrParkedOrder.clear();
}

// The payload is all zeros: a receiver learns that the orders changed, not which one. Callers
// leave their locked block first, so that a handler does not run under m_mutex.
void CParkedOrderManager::Changed() {
  if (m_pFramework == nullptr || m_pFramework->m_pMsgBuffer == nullptr) return;
  auto* msg = new Util::CMsg(mtParkedOrderChanged, kEventDataLen, false, 0);
  std::memset(msg->GetData(), 0, kEventDataLen);
  m_pFramework->m_pMsgBuffer->Dispatch(msg);
}

// The condition is attached before the order enters the lists, because RefreshLocal may test it as
// soon as it is there. The third argument is ignored.
bool CParkedOrderManager::AddNewParkedOrder(COrder* pOrder, int nType, int, COrderCondition* pCondition) {
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) return false;
  if (nType == kLocalConditionType && pCondition == nullptr) return false;
  auto* parked = new CParkedOrder(pOrder);
  parked->SetParkedOrderType(nType);
  if (nType == kLocalConditionType) parked->SetCondition(pCondition);
  // The manager takes ownership only when the add succeeds; a refused wrapper still has to be
  // freed here.
  if (!AddParkedOrder(parked)) {
    delete parked;
    return false;
  }
  return true;
}

// Takes ownership on success. A negative id marks an order not yet added; one that has an id is
// refused, so the same object cannot be listed, and later freed, twice.
bool CParkedOrderManager::AddParkedOrder(CParkedOrder* pOrder) {
  if (pOrder == nullptr || pOrder->m_nID >= 0) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The increment returns the new value, so one is taken off: a counter at 5 becomes 6 and the
    // order gets id 5.
    pOrder->m_nID = InterlockedIncrement(&m_nNextParkedId) - 1;
    m_arrParkedOrder.push_back(pOrder);
    if (pOrder->m_nParkedOrderType == kLocalConditionType) m_arrLocalOrder.push_back(pOrder);
  }
  Changed();
  return true;
}

// Sends an order built from the manager's own equal of the argument, which may itself be a copy
// from one of the getters. The parked order stays listed whether or not the send succeeds. The
// second argument is ignored.
bool CParkedOrderManager::SendOrder(CParkedOrder* pOrder, CTradeProvider*) {
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) return false;
  COrder* order = nullptr;
  CParkedOrder* own = nullptr;
  {
    // The order to send is built while the lock is held, since the parked one may be freed once it
    // is released.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = FindLastEqual(m_arrParkedOrder, *pOrder);
    if (it == m_arrParkedOrder.end()) return false;
    own = *it;
    order = own->GetOrder();
    if (order == nullptr) return false;
  }
  COrderManager* manager = m_pFramework != nullptr ? m_pFramework->m_pOrderManager : nullptr;
  // Sending dispatches strategy events on this thread: no lock is held.
  const bool sent = manager != nullptr && manager->Send(order, m_bReplaceExisting, true);
  // After a failed send the built order is still owned here and must be freed; after a success it
  // is left alone.
  if (!sent) {
    delete order;
    return false;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The parked order may have been deleted while it was being sent.
    if (Contains(m_arrParkedOrder, own)) own->m_nStatus = Dealcore::posSent;
  }
  Changed();
  return true;
}

// Tries each waiting order once and sends those whose condition matches. The lock is taken anew
// for each order, because a send can lead to parked orders being added or deleted. An order that
// fails to send does not return to the waiting list, so it is not retried on the next call.
void CParkedOrderManager::RefreshLocal() {
  if (m_pFramework == nullptr) return;
  std::vector<CParkedOrder*> waiting;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_arrLocalOrder.empty()) return;
    // The loop runs over a copy, so changes to the real list during a send cannot invalidate its
    // iterators.
    waiting = m_arrLocalOrder;
  }
  CTradeProviderManager* providers = m_pFramework->m_pTradeProviderManager;
  Tickhall::CQuoteManager* quotes = m_pFramework->m_pQuoteManager;
  COrderManager* manager = m_pFramework->m_pOrderManager;
  bool changed = false;  // an order left the watch
  // Runs backwards, so the order added last is tried first.
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    CParkedOrder* parked = *it;
    COrder* order = nullptr;
    int parkedId = -1;
    int instrumentId = -1;
    {
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      // Deleted, or already taken out, meanwhile.
      if (!Contains(m_arrLocalOrder, parked)) continue;
      // SendOrder marks an order sent without taking it off the waiting list; this drops it on the
      // next pass.
      if (parked->m_nStatus != Dealcore::posNotSent) {
        m_arrLocalOrder.erase(std::find(m_arrLocalOrder.begin(), m_arrLocalOrder.end(), parked));
        changed = true;
        continue;
      }
      // With no connected provider the order stays on the list and waits for a later call.
      if (parked->m_nProviderId < 0 || providers == nullptr) continue;
      CTradeProvider* provider = providers->GetProviderByID(parked->m_nProviderId);
      if (provider == nullptr || !provider->IsConnected()) continue;
      // Looked up once and then kept on the order; while there is no market data, later calls try
      // again.
      if (parked->m_pMarketData == nullptr && quotes != nullptr)
        parked->m_pMarketData = quotes->GetMarketData(parked->m_InstrumentId);
      if (parked->m_pMarketData == nullptr) continue;
      if (!m_condition.Match(parked->m_pMarketData, parked)) continue;
      // Out of the waiting list before it is sent: a tick raised while it is
      // being sent cannot send it a second time.
      m_arrLocalOrder.erase(std::find(m_arrLocalOrder.begin(), m_arrLocalOrder.end(), parked));
      changed = true;
      // Copied under the lock, as parked may be gone after it: the id for the check after the
      // send, the instrument for the log.
      parkedId = parked->m_nID;
      instrumentId = parked->m_InstrumentId;
      order = parked->GetOrder();
    }
    // The order is off the waiting list by now, so this is logged once and not on each refresh.
    if (order == nullptr) {
      m_pFramework->AddLog("条件单不能发出,合约ID:%d", instrumentId);
      continue;
    }
    // Sending dispatches strategy events on this thread: no lock is held.
    bool reported = false;
    if (manager != nullptr && manager->Send(order, m_bReplaceExisting, true, reported)) {
      // The id is compared as well as the address, because a new parked order may have been
      // allocated where the freed one was.
      std::lock_guard<std::recursive_mutex> lock(m_mutex);
      // The parked order may have been deleted while it was being sent.
      if (Contains(m_arrParkedOrder, parked) && parked->m_nID == parkedId) parked->m_nStatus = Dealcore::posSent;
      continue;
    }
    // The order that failed is the strategy's to hear of (once) before it
    // is freed.
    m_pFramework->AddLog("条件单发送失败,%s", order->ToString().c_str());
    if (!reported && m_pFramework->m_pMsgBuffer != nullptr)
      m_pFramework->m_pMsgBuffer->Dispatch(NewPointerMsg(mtOrderFailed, order));
    delete order;
  }
  // One notice covers the whole pass, however many orders left the list.
  if (changed) Changed();
}

// Hands out copies, since the manager's own orders may be freed once the lock is released. The
// status test hides orders already sent but not yet dropped from the list.
void CParkedOrderManager::GetLocalConditionOrder(int nInstrumentId, std::vector<CParkedOrder>& orders) {
  orders.clear();
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  for (CParkedOrder* parked : m_arrLocalOrder) {
    if (parked->m_InstrumentId == nInstrumentId && parked->m_nStatus == Dealcore::posNotSent)
      orders.push_back(*parked);
  }
}

// A negative provider or instrument id switches that filter off: selection 2 with provider -1 and
// instrument 7 gives the conditional orders for instrument 7 at any provider. An unknown selection
// gives an empty result.
void CParkedOrderManager::GetParkedOrderByType(int nSelection, std::vector<CParkedOrder>& orders, int nProviderId,
                                               int nInstrumentId) {
  orders.clear();
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  for (CParkedOrder* parked : m_arrParkedOrder) {
    bool take = false;
    switch (nSelection) {
      case 0: take = true; break;
      case 1: take = !parked->m_bCondition; break;
      case 2: take = parked->m_bCondition; break;
      case 3: take = parked->m_nStatus == Dealcore::posSent; break;
      default: take = false; break;
    }
    if (!take) continue;
    if (nProviderId >= 0 && parked->m_nProviderId != nProviderId) continue;
    if (nInstrumentId >= 0 && parked->m_InstrumentId != nInstrumentId) continue;
    orders.push_back(*parked);
  }
}

std::string CParkedOrderManager::GetString(CParkedOrder* pOrder) {
  if (pOrder == nullptr || pOrder->m_InstrumentId < 0 || m_pFramework == nullptr ||
      m_pFramework->m_pInstrumentManager == nullptr)
    return std::string();
  Dealcore::CInstrument* instrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(pOrder->m_InstrumentId);
  return m_condition.ToString(instrument, pOrder);
}

// Of several equal orders only the one added last goes. The result is true only when an owned
// order was freed.
bool CParkedOrderManager::DeleteOrder(CParkedOrder* pOrder) {
  if (pOrder == nullptr) return false;
  // The argument may be one of the manager's own orders: compare with a copy.
  const CParkedOrder key = *pOrder;
  bool found = false, changed = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto local = FindLastEqual(m_arrLocalOrder, key);
    if (local != m_arrLocalOrder.end()) {
      m_arrLocalOrder.erase(local);
      changed = true;
    }
    auto it = FindLastEqual(m_arrParkedOrder, key);
    if (it != m_arrParkedOrder.end()) {
      CParkedOrder* victim = *it;
      m_arrParkedOrder.erase(it);
      // No pointer to a freed order may stay in the waiting list.
      m_arrLocalOrder.erase(std::remove(m_arrLocalOrder.begin(), m_arrLocalOrder.end(), victim),
                            m_arrLocalOrder.end());
      delete victim;
      found = changed = true;
    }
  }
  if (changed) Changed();
  return found;
}

// Looks only at the waiting list, so parked orders of other types stay. A valid instrument id
// gives true even when nothing matched.
bool CParkedOrderManager::DeleteOrder(int nInstrumentId, bool bBuy) {
  if (nInstrumentId < 0) return false;
  const int side = bBuy ? Dealcore::sideBuy : Dealcore::sideSell;
  // Collected first, because erasing from the list inside the loop over it would invalidate the
  // loop's iterator.
  std::vector<CParkedOrder*> victims;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (CParkedOrder* parked : m_arrLocalOrder) {
      if (parked->m_InstrumentId == nInstrumentId && parked->m_nSide == side) victims.push_back(parked);
    }
    for (CParkedOrder* victim : victims) {
      m_arrLocalOrder.erase(std::find(m_arrLocalOrder.begin(), m_arrLocalOrder.end(), victim));
      // Erasing without testing for end() relies on each waiting order being in the owning list
      // too.
      m_arrParkedOrder.erase(std::find(m_arrParkedOrder.begin(), m_arrParkedOrder.end(), victim));
      delete victim;
    }
  }
  if (!victims.empty()) Changed();
  return true;
}

bool CParkedOrderManager::DeleteAllSendedParkedOrder() {
  bool freed = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto sent = [](CParkedOrder* p) { return p->m_nStatus == Dealcore::posSent; };
    // The waiting list is filtered before anything is freed, because the test reads each order's
    // status.
    m_arrLocalOrder.erase(std::remove_if(m_arrLocalOrder.begin(), m_arrLocalOrder.end(), sent),
                          m_arrLocalOrder.end());
    for (auto it = m_arrParkedOrder.begin(); it != m_arrParkedOrder.end();) {
      if (sent(*it)) {
        delete *it;
        it = m_arrParkedOrder.erase(it);
        freed = true;
      } else {
        ++it;
      }
    }
  }
  if (freed) Changed();
  return freed;
}

void CParkedOrderManager::DeleteAllOrder() {
  bool had = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Noted before the list is emptied, so clearing an empty manager raises no notice.
    had = !m_arrParkedOrder.empty();
    m_arrLocalOrder.clear();
    for (CParkedOrder* parked : m_arrParkedOrder) delete parked;
    m_arrParkedOrder.clear();
  }
  if (had) Changed();
}

// Includes sent orders, which stay listed until they are deleted.
int CParkedOrderManager::GetParkedOrderCount() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return static_cast<int>(m_arrParkedOrder.size());
}

int CParkedOrderManager::GetLocalOrderCount() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return static_cast<int>(m_arrLocalOrder.size());
}

}  // namespace Zelv::Plotwork
