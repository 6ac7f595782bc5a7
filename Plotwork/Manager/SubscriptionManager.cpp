/*
 * Keeps, for each market data provider, the set of instruments wanted from it, and passes changes
 * on while that provider is connected. What is added during a lost connection is only recorded,
 * and OnConnected sends the recorded set in one go; OnDisconnected drops the set again. A second
 * map holds pre-subscriptions under their own ids, which are stored and read back but not sent
 * from here. One mutex guards both maps, and it is released before a provider is called, so a
 * provider's code does not run under it.
 */
#include "Plotwork/Manager/SubscriptionManager.h"

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"

namespace Zelv::Plotwork {

using Dealcore::CInstrument;
using Dealcore::CInstrumentLongCode;
using Dealcore::CMarketDataProvider;
using Dealcore::CSubscribeInstrument;

CSubscriptionManager::CSubscriptionManager(CFramework* pFramework) : m_pFramework(pFramework) {}

CSubscriptionManager::~CSubscriptionManager() { Clear(); }

// Both maps are emptied by swapping under the lock and the sets are deleted after it is released.
// A second call finds empty maps and does nothing. Providers are not told.
void CSubscriptionManager::Clear() {
  std::map<int, CSubscribeInstrument*> subscribe, pre;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    subscribe.swap(m_mapSubscribe);
    pre.swap(m_mapPreSubscribe);
  }
  for (auto& [id, set] : subscribe) delete set;
  for (auto& [id, set] : pre) delete set;
}

// The caller must hold m_lock. Indexing a new id inserts a null pointer, and the reference lets
// the new set be stored straight into that slot, so the result is not null.
CSubscribeInstrument* CSubscriptionManager::SetOf(std::map<int, CSubscribeInstrument*>& map, int nId) {
  CSubscribeInstrument*& set = map[nId];
  if (set == nullptr) set = new CSubscribeInstrument;
  return set;
}

// No framework, no provider manager, an unknown id and a provider that is not connected all give
// null. Callers take null as "record only, send nothing".
CMarketDataProvider* CSubscriptionManager::ConnectedProvider(int nProviderId) const {
  if (m_pFramework == nullptr || m_pFramework->m_pMarketDataProviderManager == nullptr) return nullptr;
  CMarketDataProvider* p = m_pFramework->m_pMarketDataProviderManager->GetProviderById(nProviderId);
  return p != nullptr && p->IsConnected() ? p : nullptr;
}

// The pointer is the manager's own set, not a copy. It stays valid only until Clear or the
// whole-provider UnSubscribe deletes the set; the overload below copies under the lock instead.
CSubscribeInstrument* CSubscriptionManager::GetSubscribeMarketData(int nProviderId) {
  if (nProviderId < 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_mapSubscribe.find(nProviderId);
  return it == m_mapSubscribe.end() ? nullptr : it->second;
}

// On false, out is left as it was.
bool CSubscriptionManager::GetSubscribeMarketData(int nProviderId, CSubscribeInstrument& out) {
  if (nProviderId < 0) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_mapSubscribe.find(nProviderId);
  if (it == m_mapSubscribe.end()) return false;
  out = *it->second;
  return true;
}

bool CSubscriptionManager::Contains(int nProviderId, CInstrumentLongCode& code) {
  if (nProviderId < 0 || !code.IsValid()) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_mapSubscribe.find(nProviderId);
  return it != m_mapSubscribe.end() && it->second->Contains(code.m_strInstrumentID, code.m_strExchangeID);
}

bool CSubscriptionManager::AddSubscribe(int nProviderId, CInstrument* pInstrument) {
  if (nProviderId < 0 || pInstrument == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    SetOf(m_mapSubscribe, nProviderId)->AddSubscribe(CInstrumentLongCode(pInstrument->m_strSymbol, pInstrument->m_strExchangeID));
  }
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->Subscribe(pInstrument);
  return true;
}

bool CSubscriptionManager::AddSubscribe(int nProviderId, CInstrumentLongCode& code) {
  if (nProviderId < 0 || !code.IsValid()) return false;
  CSubscribeInstrument whole;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    CSubscribeInstrument* set = SetOf(m_mapSubscribe, nProviderId);
    set->AddSubscribe(code);
    // The provider gets the full set, not just the new code: with A and B recorded, adding C sends
    // A, B and C. It is a copy because another thread may delete the recorded set once the lock is
    // gone.
    whole = *set;
  }
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->Subscribe(&whole);
  return true;
}

bool CSubscriptionManager::AddSubscribe(int nProviderId, CSubscribeInstrument* pSubscribe) {
  if (nProviderId < 0 || pSubscribe == nullptr) return false;
  // Copied first, so the merge also works when the caller passes the very set held in the map. The
  // provider is then sent only the codes given here, unlike the single-code overload above.
  CSubscribeInstrument given = *pSubscribe;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    given.AddToSubscribe(SetOf(m_mapSubscribe, nProviderId)->m_mapSubscribe);
  }
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->Subscribe(&given);
  return true;
}

bool CSubscriptionManager::AddPreSubscribe(int nId, CInstrument* pInstrument) {
  if (pInstrument == nullptr) return false;
  // A named variable is needed because the overload takes a non-const reference. That overload
  // also refuses an invalid code or a negative id.
  CInstrumentLongCode code(pInstrument->m_strSymbol, pInstrument->m_strExchangeID);
  return AddPreSubscribe(nId, code);
}

bool CSubscriptionManager::AddPreSubscribe(int nId, CInstrumentLongCode& code) {
  if (nId < 0 || !code.IsValid()) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  SetOf(m_mapPreSubscribe, nId)->AddSubscribe(code);
  return true;
}

bool CSubscriptionManager::AddPreSubscribe(int nId, CSubscribeInstrument* pSubscribe) {
  if (nId < 0 || pSubscribe == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  pSubscribe->AddToSubscribe(SetOf(m_mapPreSubscribe, nId)->m_mapSubscribe);
  return true;
}

bool CSubscriptionManager::GetPreSubscribe(int nId, CSubscribeInstrument& out) {
  if (nId < 0) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_mapPreSubscribe.find(nId);
  if (it == m_mapPreSubscribe.end()) return false;
  out = *it->second;
  return true;
}

// Makes the given set a real subscription of the provider. The pre-subscribe map is neither read
// nor emptied here.
void CSubscriptionManager::OnPreSubScribe(CMarketDataProvider* pProvider, CSubscribeInstrument* pSubscribe) {
  if (pProvider == nullptr || pSubscribe == nullptr) return;
  AddSubscribe(pProvider->GetProviderId(), pSubscribe);
}

// Sends without recording, so a later OnConnected does not repeat this set.
void CSubscriptionManager::OnSubscribe(int nProviderId, CSubscribeInstrument* pSubscribe) {
  if (nProviderId < 0 || pSubscribe == nullptr) return;
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->Subscribe(pSubscribe);
}

void CSubscriptionManager::OnUnSubscribe(int /*nProviderId*/, std::vector<std::string>& /*ids*/) {}

// True means the arguments were usable. It is also returned when the provider has no set or is not
// connected.
bool CSubscriptionManager::UnSubscribe(int nProviderId, CInstrument* pInstrument) {
  if (nProviderId < 0 || pInstrument == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapSubscribe.find(nProviderId);
    if (it != m_mapSubscribe.end())
      it->second->Remove(CInstrumentLongCode(pInstrument->m_strSymbol, pInstrument->m_strExchangeID));
  }
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->UnSubscribe(pInstrument->m_strSymbol);
  return true;
}

bool CSubscriptionManager::UnSubscribe(int nProviderId, CInstrumentLongCode& code) {
  if (nProviderId < 0 || !code.IsValid()) return false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapSubscribe.find(nProviderId);
    if (it != m_mapSubscribe.end()) it->second->Remove(code);
  }
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->UnSubscribe(code.m_strInstrumentID);
  return true;
}

// Forgets everything recorded for the provider. With bTell, false can also mean that the provider
// was not connected; the record is gone by then all the same.
bool CSubscriptionManager::UnSubscribe(int nProviderId, bool bTell) {
  if (nProviderId < 0) return false;
  std::vector<std::string> ids;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapSubscribe.find(nProviderId);
    if (it == m_mapSubscribe.end()) return false;
    // The ids must be read before the set is deleted, since the provider is told only after the
    // lock is released.
    it->second->GetSubscribe(ids);
    delete it->second;
    m_mapSubscribe.erase(it);
  }
  if (!bTell) return true;
  CMarketDataProvider* p = ConnectedProvider(nProviderId);
  if (p == nullptr) return false;
  p->UnSubscribe(ids);
  return true;
}

// ConnectedProvider asks the provider again, so it must already report itself connected when this
// is called, or nothing is sent.
void CSubscriptionManager::OnConnected(int nProviderId) {
  if (nProviderId < 0) return;
  CSubscribeInstrument whole;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapSubscribe.find(nProviderId);
    if (it == m_mapSubscribe.end()) return;
    whole = *it->second;
  }
  if (CMarketDataProvider* p = ConnectedProvider(nProviderId)) p->Subscribe(&whole);
}

void CSubscriptionManager::OnDisconnected(int nProviderId) { UnSubscribe(nProviderId, false); }

}  // namespace Zelv::Plotwork
