/*
 * Keeps the instruments in use in memory, loads missing ones from the database and owns what it
 * holds. The list carries the ownership, while one map finds instruments by id and another by
 * provider and symbol; m_mutex guards all three and the waiting bar requests. Methods ending in
 * Locked expect the caller to hold it. Database calls and announcements run without the lock, so a
 * loaded record is checked against the id map again before it is held. Spreads are built here from
 * their legs' symbols, and bar requests for an unconnected provider wait until OnInstrumentEnd.
 */
#include "Plotwork/Manager/InstrumentManager.h"

#include <algorithm>
#include <memory>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/BarFactory.h"
#include "Venuelink/database/DataBaseProxy.h"

namespace Zelv::Plotwork {

using Dealcore::CInstrument;
using Dealcore::CTradeProvider;

namespace {

bool IsSpread(const CInstrument* p) { return p != nullptr && p->m_nType == Dealcore::pcUserSpread; }

}  // namespace

CInstrumentManager::CInstrumentManager(CFramework* pFramework) : m_pFramework(pFramework) {}

CInstrumentManager::~CInstrumentManager() {
  RemoveAllBarItem();
  RemoveAllInstrument();
}

// --- lookups ------------------------------------------------------------------

CInstrument* CInstrumentManager::FindBySymbolLocked(int providerId, const std::string& symbol) const {
  // A provider id of 0 or more searches that provider alone. A negative one searches all providers
  // and then the held spreads, which the symbol map misses when they have no provider id.
  if (providerId >= 0) {
    auto p = m_mapSymbol.find(providerId);
    if (p == m_mapSymbol.end()) return nullptr;
    auto s = p->second.find(symbol);
    return s != p->second.end() ? s->second : nullptr;
  }
  for (const auto& [provider, symbols] : m_mapSymbol) {
    auto s = symbols.find(symbol);
    if (s != symbols.end()) return s->second;
  }
  for (CInstrument* held : m_lstInstrument)
    if (IsSpread(held) && held->m_strSymbol == symbol) return held;
  return nullptr;
}

void CInstrumentManager::AddSymbolToMapLocked(CInstrument* pInstrument) {
  // Without a provider id there is no key for the map; such instruments are found only through the
  // list or by id.
  if (pInstrument == nullptr || pInstrument->m_nProviderId < 0) return;
  m_mapSymbol[pInstrument->m_nProviderId][pInstrument->m_strSymbol] = pInstrument;
}

// The id must be final here, since it is the key; the manager owns the instrument from now on.
void CInstrumentManager::HoldLocked(CInstrument* pInstrument) {
  m_lstInstrument.push_back(pInstrument);
  AddSymbolToMapLocked(pInstrument);
  m_mapInstrument[pInstrument->m_nID] = pInstrument;
}

// Takes ownership of pLoaded and may return another object, so callers must go on with the result.
// If two threads both load id 7, the second finds the first one's object in the map, deletes its
// own copy and returns the held one.
CInstrument* CInstrumentManager::HoldLoaded(CInstrument* pLoaded) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapInstrument.find(pLoaded->m_nID);
  if (it != m_mapInstrument.end()) {
    // Another thread brought the same record in meanwhile.
    delete pLoaded;
    return it->second;
  }
  HoldLocked(pLoaded);
  return pLoaded;
}

CInstrument* CInstrumentManager::GetInstrumentById(int id) {
  if (id < 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapInstrument.find(id);
    if (it != m_mapInstrument.end()) return it->second;
  }
  Venuelink::CDataBaseProxy* db = m_pFramework != nullptr ? m_pFramework->m_pDataBaseProxy : nullptr;
  if (db == nullptr) return nullptr;
  // The unique_ptr frees the record on each early return; release hands it over only when it is to
  // be held.
  std::unique_ptr<CInstrument> record(new CInstrument);
  if (!db->GetInstrument(id, *record)) return nullptr;
  // A spread's row is no plain instrument: only the spread object the
  // manager holds stands for it.
  if (IsSpread(record.get())) return nullptr;
  return HoldLoaded(record.release());
}

CInstrument* CInstrumentManager::GetInstrumentBySymbol(int providerId, const std::string& symbol) {
  if (symbol.empty()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CInstrument* held = FindBySymbolLocked(providerId, symbol)) return held;
  }
  Venuelink::CDataBaseProxy* db = m_pFramework != nullptr ? m_pFramework->m_pDataBaseProxy : nullptr;
  if (db == nullptr) return nullptr;
  std::unique_ptr<CInstrument> record(new CInstrument);
  if (!db->GetInstrumentBySymbol(providerId, symbol, *record)) return nullptr;
  if (IsSpread(record.get())) return nullptr;
  return HoldLoaded(record.release());
}

bool CInstrumentManager::GetInstrument(int providerId, CInstrument& out, const std::string& symbol,
                                       const std::string& exchangeId) {
  // Fills the caller's object straight from the database; the maps are neither read nor changed,
  // so the copy belongs to the caller.
  Venuelink::CDataBaseProxy* db = m_pFramework != nullptr ? m_pFramework->m_pDataBaseProxy : nullptr;
  return db != nullptr && db->GetInstrument(providerId, symbol, exchangeId, out);
}

bool CInstrumentManager::GetInstrumentClass(int providerId, std::vector<Dealcore::CInstrumentClass>& classes) {
  Venuelink::CDataBaseProxy* db = m_pFramework != nullptr ? m_pFramework->m_pDataBaseProxy : nullptr;
  return db != nullptr && db->GetInstrumentClass(providerId, classes);
}

int CInstrumentManager::GetInstrumentCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_lstInstrument.size());
}

// --- holding --------------------------------------------------------------------

void CInstrumentManager::DispatchAdded(int type, CInstrument* pInstrument) {
  if (m_pFramework == nullptr || m_pFramework->m_pMsgBuffer == nullptr) return;
  m_pFramework->m_pMsgBuffer->Dispatch(NewPointerMsg(type, pInstrument));
}

// On true the manager owns the instrument, on false it stays with the caller. The database is
// written first, so a failed store leaves nothing in memory and announces nothing. The
// announcement comes after the lock is released, so a receiver can call back into the manager
// without blocking on m_mutex.
bool CInstrumentManager::AddInstrument(CInstrument* pInstrument) {
  if (pInstrument == nullptr) return false;
  Venuelink::CDataBaseProxy* db = m_pFramework != nullptr ? m_pFramework->m_pDataBaseProxy : nullptr;
  if (IsSpread(pInstrument)) {
    CSpreadInstrument* spread = dynamic_cast<CSpreadInstrument*>(pInstrument);
    if (spread == nullptr) return false;  // a spread is always a CSpreadInstrument
    if (spread->m_nID >= 0) {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_mapInstrument.find(spread->m_nID);
      // Held already: nothing to do. Another object under a held id stays
      // the caller's.
      if (it != m_mapInstrument.end()) return it->second == spread;
    }
    // Set before the spread is announced, because a spread finds its legs' instruments and quotes
    // through the framework.
    if (spread->m_pFramework == nullptr) spread->m_pFramework = m_pFramework;
    if (db == nullptr || !db->AddInstrument(spread)) return false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      HoldLocked(spread);
    }
    DispatchAdded(mtSpreadInstrumentAdded, spread);
    return true;
  }
  if (db == nullptr || !db->AddInstrument(pInstrument)) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    HoldLocked(pInstrument);
  }
  DispatchAdded(76, pInstrument);
  return true;
}

void CInstrumentManager::AddSymbolToMap(CInstrument* pInstrument) {
  std::lock_guard<std::mutex> lock(m_mutex);
  AddSymbolToMapLocked(pInstrument);
}

void CInstrumentManager::DeteteSymbolMap(CInstrument* pInstrument) {
  if (pInstrument == nullptr || pInstrument->m_nProviderId < 0) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto p = m_mapSymbol.find(pInstrument->m_nProviderId);
  if (p == m_mapSymbol.end()) return;
  auto s = p->second.find(pInstrument->m_strSymbol);
  if (s != p->second.end() && s->second == pInstrument) p->second.erase(s);
}

// Takes the instrument out of both maps and the list without deleting it, so ownership goes back
// to the caller. The map entries are compared by pointer, as the same id or symbol may lead to
// another object.
void CInstrumentManager::Withdraw(CInstrument* pInstrument) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapInstrument.find(pInstrument->m_nID);
  if (it != m_mapInstrument.end() && it->second == pInstrument) m_mapInstrument.erase(it);
  if (pInstrument->m_nProviderId >= 0) {
    auto p = m_mapSymbol.find(pInstrument->m_nProviderId);
    if (p != m_mapSymbol.end()) {
      auto s = p->second.find(pInstrument->m_strSymbol);
      if (s != p->second.end() && s->second == pInstrument) p->second.erase(s);
    }
  }
  m_lstInstrument.remove(pInstrument);
}

void CInstrumentManager::DeteteInstrument(CInstrument* pInstrument) {
  if (pInstrument == nullptr || IsSpread(pInstrument)) return;
  Withdraw(pInstrument);
}

void CInstrumentManager::RemoveAllInstrument() {
  std::list<CInstrument*> held;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapInstrument.clear();
    m_mapSymbol.clear();
    // The list is taken over under the lock and deleted after it, so no lookup can find an
    // instrument that is being deleted.
    held.swap(m_lstInstrument);
  }
  for (CInstrument* p : held) delete p;
}

void CInstrumentManager::Clear() { RemoveAllInstrument(); }

// --- bar requests -----------------------------------------------------------------

bool CInstrumentManager::AddBar(CInstrument* pInstrument, short type, short size) {
  if (pInstrument == nullptr || m_pFramework == nullptr || m_pFramework->m_pMsgManager == nullptr) return false;
  return m_pFramework->m_pMsgManager->RequestBar(pInstrument->m_nID, type, size);
}

bool CInstrumentManager::AddBar(CTradeProvider* pProvider, const std::string& symbol, const std::string& exchangeId,
                                short type, short size) {
  if (pProvider == nullptr) return false;
  // A connected provider is served at once, and the result tells whether the instrument was found.
  // Otherwise the request is stored, and true only means that it waits for OnInstrumentEnd.
  if (pProvider->IsConnect()) return AddBarItem(pProvider, symbol, exchangeId, type, size);
  CBarItem* item = new CBarItem;
  item->m_pProvider = pProvider;
  item->m_strSymbol = symbol;
  item->m_strExchangeId = exchangeId;
  item->m_nBarType = type;
  item->m_nBarSize = size;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_arrBarItem.push_back(item);
  return true;
}

bool CInstrumentManager::AddBarItem(CTradeProvider* pProvider, const std::string& symbol,
                                    const std::string& exchangeId, short type, short size) {
  if (pProvider == nullptr || pProvider->GetProviderId() < 0) return false;
  CInstrument record;
  if (!GetInstrument(pProvider->GetProviderId(), record, symbol, exchangeId)) return false;
  if (m_pFramework != nullptr && m_pFramework->m_pMsgManager != nullptr)
    m_pFramework->m_pMsgManager->RequestBar(record.m_nID, type, size);
  return true;
}

void CInstrumentManager::RemoveAllBarItem() {
  std::vector<CBarItem*> items;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    items.swap(m_arrBarItem);
  }
  for (CBarItem* item : items) delete item;
}

int CInstrumentManager::GetBarItemCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_arrBarItem.size());
}

void CInstrumentManager::OnInstrumentEnd(int providerId) {
  if (providerId < 0) return;
  // The requests of that provider, tried from the last to the first outside
  // the lock; the ones that succeed leave the list.
  std::vector<CBarItem*> mine;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_arrBarItem.rbegin(); it != m_arrBarItem.rend(); ++it)
      if ((*it)->m_pProvider != nullptr && (*it)->m_pProvider->GetProviderId() == providerId) mine.push_back(*it);
  }
  // A request that fails again stays in the list for the next call. One that succeeds is looked up
  // again by pointer, as the list may have changed while the lock was released, and is deleted
  // only if this call took it off.
  for (CBarItem* item : mine) {
    if (!AddBarItem(item->m_pProvider, item->m_strSymbol, item->m_strExchangeId, item->m_nBarType,
                    item->m_nBarSize))
      continue;
    bool removed = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = std::find(m_arrBarItem.begin(), m_arrBarItem.end(), item);
      if (it != m_arrBarItem.end()) {
        m_arrBarItem.erase(it);
        removed = true;
      }
    }
    if (removed) delete item;
  }
}

// --- spreads ----------------------------------------------------------------------

CSpreadInstrument* CInstrumentManager::GetSpreadInstrument(const std::string& symbol, int mainLeg, int side) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CInstrument* held : m_lstInstrument) {
    // Spreads with the same symbol but another main leg or side are separate objects, so all three
    // have to match.
    if (!IsSpread(held) || held->m_strSymbol != symbol) continue;
    CSpreadInstrument* spread = dynamic_cast<CSpreadInstrument*>(held);
    if (spread != nullptr && spread->m_nMainLegId == mainLeg && spread->m_nSide == side) return spread;
  }
  return nullptr;
}

CSpreadInstrument* CInstrumentManager::GetSpreadInstrumentByName(const std::string& symbol) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CInstrument* held : m_lstInstrument)
    if (IsSpread(held) && held->m_strSymbol == symbol)
      if (CSpreadInstrument* spread = dynamic_cast<CSpreadInstrument*>(held)) return spread;
  return nullptr;
}

// Finds or builds the spread for a symbol such as A-B, where each part between dashes names a leg.
// mainLeg counts from 1; with -1 no leg is main, and since m_nMainLegId starts at -1 the spread is
// still found again by the same arguments.
CSpreadInstrument* CInstrumentManager::GetSpreadInstrument(int providerId, const std::string& symbol, int mainLeg,
                                                           int side, bool bCreate) {
  std::vector<std::string> parts;
  Util::SplitString(symbol, parts, "-");
  if (parts.size() < 2) return nullptr;
  if (CSpreadInstrument* held = GetSpreadInstrument(symbol, mainLeg, side)) return held;
  if (!bCreate) return nullptr;

  // The legs' instruments first: a spread that cannot get every leg is never
  // announced.
  std::vector<CInstrument*> legs;
  for (const std::string& part : parts) {
    CInstrument* leg = GetInstrumentBySymbol(providerId, part);
    if (leg == nullptr) leg = GetInstrumentBySymbol(-1, part);
    if (leg == nullptr || IsSpread(leg)) return nullptr;
    legs.push_back(leg);
  }
  CSpreadInstrument* spread = new CSpreadInstrument(m_pFramework, symbol);
  // Odd legs take the spread's side and even legs the opposite one; the weights alternate from 1
  // and change sign unless the side is 0 or buy. For three legs, buy gives buy, sell, buy with 1,
  // -1, 1; sell gives sell, buy, sell with -1, 1, -1; side 0 leaves each leg's side at 0 with 1,
  // -1, 1.
  const int opposite = side == Dealcore::sideBuy ? Dealcore::sideSell : (side != 0 ? Dealcore::sideBuy : 0);
  for (std::size_t n = 0; n < legs.size(); ++n) {
    const int i = static_cast<int>(n) + 1;
    int legSide = (i % 2 == 1) ? side : opposite;
    double weight = (i % 2 == 1) ? 1.0 : -1.0;
    if (side != 0) weight *= (side == Dealcore::sideBuy) ? 1.0 : -1.0;
    // The leg id the spread will give is i: the main leg is set before the
    // spread is announced.
    spread->AddLeg(legs[n], weight, i == mainLeg, legSide);
  }
  // A refused spread still belongs to this method. Deleting it deletes its legs, while the legs'
  // instruments stay with the manager.
  if (!AddInstrument(spread)) {
    delete spread;
    return nullptr;
  }
  // The legs' instruments now name the spread as their parent.
  for (CInstrument* leg : legs) leg->m_nParentId = spread->m_nID;
  // AddLeg ran before the spread was stored, so the parent ids are written again with the id it
  // has now.
  for (Dealcore::CLeg* leg : spread->m_lstLeg) leg->m_nParentId = spread->m_nID;
  return spread;
}

}  // namespace Zelv::Plotwork
