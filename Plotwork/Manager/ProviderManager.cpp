/*
 * Keeps registries of providers by id, with lookups for trade and market data providers on top. A
 * provider enters through Register, is handed out as a plain pointer, and leaves through Retire,
 * which clears other holders, waits for the framework's threads and then deletes connection
 * providers. m_lock guards the map alone and is released before Retire or any wait. Searches run
 * over a copy of the list, in ascending provider id.
 */
#include "Plotwork/Manager/ProviderManager.h"

#include "Dealcore/basedata/Account.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/RealTime/Framework.h"

namespace Zelv::Plotwork {

using Dealcore::CAccountData;
using Dealcore::CConnectionInfo;
using Dealcore::CConnectionProvider;
using Dealcore::CMarketDataProvider;
using Dealcore::CProvider;
using Dealcore::CTradeProvider;

// --- CProviderManager ----------------------------------------------------------

CProviderManager::CProviderManager(CFramework* pFramework) : m_pFramework(pFramework) {}

// Retires what is still registered, so the framework, if there is one, must still be usable at
// this point.
CProviderManager::~CProviderManager() { RemoveAllProvider(); }

bool CProviderManager::AddProvider(CProvider* pProvider) {
  if (pProvider == nullptr || pProvider->GetConnectionInfo() == nullptr) return false;
  return Register(pProvider);
}

bool CProviderManager::Register(CProvider* pProvider) {
  if (pProvider == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  // emplace refuses an id that is already taken: the first provider stays, the result is false,
  // and this manager will not delete the refused one.
  return m_mapProvider.emplace(pProvider->m_nProviderId, pProvider).second;
}

void CProviderManager::RemoveProvider(CProvider* pProvider) {
  if (pProvider == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapProvider.find(pProvider->m_nProviderId);
    // Another provider under the same id is left alone; only the exact object is removed.
    if (it == m_mapProvider.end() || it->second != pProvider) return;
    m_mapProvider.erase(it);
  }
  Retire(pProvider);
}

void CProviderManager::RemoveAllProvider() {
  std::map<int, CProvider*> taken;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The map is emptied in one step under the lock and retired without it. Retire waits for other
    // threads, and one of those could itself be waiting for m_lock in GetProvider.
    taken.swap(m_mapProvider);
  }
  if (taken.empty()) return;
  // Highest id first.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) Retire(it->second);
}

// Takes the provider out without disconnecting, deleting or clearing it from its holders; the
// caller still has to deal with the object. False means it was not registered here, and then there
// is no wait.
bool CProviderManager::UnRegisterProvider(CProvider* pProvider) {
  if (pProvider == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapProvider.find(pProvider->m_nProviderId);
    if (it == m_mapProvider.end() || it->second != pProvider) return false;
    m_mapProvider.erase(it);
  }
  if (m_pFramework != nullptr) m_pFramework->WaitThreadTurns();
  return true;
}

// Order matters: the provider must be out of the map first, so no new lookup finds it, then out of
// its holders, and only after the wait may it be deleted. The pointer is dead afterwards for a
// connection provider.
void CProviderManager::Retire(CProvider* pProvider) {
  if (m_pFramework != nullptr) {
    m_pFramework->ForgetProvider(pProvider);
    // Whatever the idle and manager threads looked up in their current turn
    // is no longer used once they have left it.
    m_pFramework->WaitThreadTurns();
  }
  // A provider that is a strategy belongs to its scenario.
  if (!pProvider->IsConnectionProvider()) return;
  if (auto* connection = dynamic_cast<CConnectionProvider*>(pProvider)) {
    connection->DisConnect();
    delete connection;
  }
}

CProvider* CProviderManager::GetProvider(int nId) const {
  if (nId < 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_mapProvider.find(nId);
  return it == m_mapProvider.end() ? nullptr : it->second;
}

int CProviderManager::GetProviderSize() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_mapProvider.size());
}

// Reads the id from the provider itself, so the pointer must still be alive; it cannot be used to
// test a deleted one.
bool CProviderManager::Contains(const CProvider* pProvider) const {
  if (pProvider == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_mapProvider.find(pProvider->m_nProviderId);
  return it != m_mapProvider.end() && it->second == pProvider;
}

// The copy lets callers loop and call into providers without holding m_lock, but it does not keep
// the providers alive.
std::vector<CProvider*> CProviderManager::GetProviders() const {
  std::vector<CProvider*> out;
  std::lock_guard<std::mutex> lock(m_lock);
  out.reserve(m_mapProvider.size());
  for (auto& [id, p] : m_mapProvider) out.push_back(p);
  return out;
}

// --- CTradeProviderManager -----------------------------------------------------

CTradeProviderManager::CTradeProviderManager(CFramework* pFramework) : CProviderManager(pFramework) {}

CTradeProviderManager::~CTradeProviderManager() = default;

bool CTradeProviderManager::AddProvider(CProvider* pProvider) {
  if (pProvider == nullptr || pProvider->GetConnectionInfo() == nullptr) return false;
  return Register(pProvider);
}

CTradeProvider* CTradeProviderManager::GetProviderByID(int nId) const {
  return dynamic_cast<CTradeProvider*>(GetProvider(nId));
}

std::vector<CTradeProvider*> CTradeProviderManager::GetTradeProviders() const {
  std::vector<CTradeProvider*> out;
  for (CProvider* p : GetProviders())
    if (auto* t = dynamic_cast<CTradeProvider*>(p)) out.push_back(t);
  return out;
}

// The connected provider with the lowest id, or null.
CTradeProvider* CTradeProviderManager::GetFirstProvider() const {
  for (CTradeProvider* p : GetTradeProviders())
    if (p->IsConnected()) return p;
  return nullptr;
}

// Replaces the contents of out. With bOnlyTrading set, connected providers that are not two-way
// are left out as well.
void CTradeProviderManager::GetTradingProvider(std::vector<CTradeProvider*>& out, bool bOnlyTrading) const {
  out.clear();
  for (CTradeProvider* p : GetTradeProviders()) {
    if (!p->IsConnected()) continue;
    if (bOnlyTrading && !p->Is2WayProvider()) continue;
    out.push_back(p);
  }
}

// An empty brokerId matches any broker, while an empty userId matches nothing. If one user is
// connected at two brokers and no broker is given, the provider with the lower id is returned.
CTradeProvider* CTradeProviderManager::GetProviderByAccount(const std::string& userId,
                                                            const std::string& brokerId) const {
  if (userId.empty()) return nullptr;
  for (CTradeProvider* p : GetTradeProviders()) {
    if (!p->IsConnected()) continue;
    CConnectionInfo* info = p->GetConnectionInfo();
    if (info == nullptr || info->m_strUserID != userId) continue;
    if (!brokerId.empty() && info->GetBrokerID() != brokerId) continue;
    return p;
  }
  return nullptr;
}

// --- CMarketDataProviderManager --------------------------------------------------

CMarketDataProviderManager::CMarketDataProviderManager(CFramework* pFramework) : CProviderManager(pFramework) {}

CMarketDataProviderManager::~CMarketDataProviderManager() = default;

// Matches by comparing the provider with the connection info and does not ask whether it is
// connected.
CMarketDataProvider* CMarketDataProviderManager::GetMarketDataProvider(CConnectionInfo* pInfo) const {
  if (pInfo == nullptr) return nullptr;
  for (CProvider* p : GetProviders()) {
    auto* md = dynamic_cast<CMarketDataProvider*>(p);
    if (md != nullptr && *p == *pInfo) return md;
  }
  return nullptr;
}

// Appends to out without clearing it, unlike GetTradingProvider.
void CMarketDataProviderManager::GetMarketDataProvider(std::vector<CMarketDataProvider*>& out) const {
  for (CProvider* p : GetProviders())
    if (auto* md = dynamic_cast<CMarketDataProvider*>(p)) out.push_back(md);
}

CMarketDataProvider* CMarketDataProviderManager::GetFirstProvider() const {
  for (CProvider* p : GetProviders()) {
    auto* md = dynamic_cast<CMarketDataProvider*>(p);
    if (md != nullptr && md->IsConnected()) return md;
  }
  return nullptr;
}

CMarketDataProvider* CMarketDataProviderManager::GetProviderByType(int nType) const {
  for (CProvider* p : GetProviders()) {
    auto* md = dynamic_cast<CMarketDataProvider*>(p);
    if (md == nullptr || !md->IsConnected()) continue;
    CConnectionInfo* info = md->GetConnectionInfo();
    if (info != nullptr && info->m_pBroker != nullptr && info->m_pBroker->m_nPlatformType == nType) return md;
  }
  return nullptr;
}

// Null both for an unknown id and for a provider that is not a market data provider.
CMarketDataProvider* CMarketDataProviderManager::GetProviderById(int nId) const {
  return dynamic_cast<CMarketDataProvider*>(GetProvider(nId));
}

void CMarketDataProviderManager::OnFrontDisconnected(CAccountData* pAccount) {
  if (pAccount == nullptr) return;
  if (CMarketDataProvider* p = GetProviderById(pAccount->m_nProviderId)) p->OnDisconnect(pAccount);
}

}  // namespace Zelv::Plotwork
