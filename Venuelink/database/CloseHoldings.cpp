#include "Venuelink/database/CloseHoldings.h"

#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

CCloseHoldings::CCloseHoldings(memdb::Database& db) : m_db(db) {}

void CCloseHoldings::CheckAttached() const {
  if (!m_db.isAttached()) wincompat::ReportAssert("the database is attached", __FILE__, __LINE__);
}

CCloseHoldings::CHolding& CCloseHoldings::Of(memdb::Oid order, const CKey& key) {
  CheckAttached();
  auto [it, made] = m_holdings.try_emplace(order);
  if (made) it->second.m_key = key;
  return it->second;
}

CCloseHoldings::CHolding* CCloseHoldings::Find(memdb::Oid order) {
  CheckAttached();
  auto it = m_holdings.find(order);
  return it == m_holdings.end() ? nullptr : &it->second;
}

void CCloseHoldings::Release(memdb::Oid order) {
  CheckAttached();
  m_holdings.erase(order);
}

closerule::Lots CCloseHoldings::HeldOf(const CKey& key, memdb::Oid except) const {
  CheckAttached();
  closerule::Lots held;
  for (const auto& [order, h] : m_holdings) {
    if (order == except || !(h.m_key == key)) continue;
    held.today += h.m_lots.today;
    held.earlier += h.m_lots.earlier;
  }
  return held;
}

void CCloseHoldings::ClearProvider(int provider) {
  CheckAttached();
  std::erase_if(m_holdings, [provider](const auto& h) { return h.second.m_key.m_nProviderId == provider; });
}

}  // namespace Zelv::Venuelink
