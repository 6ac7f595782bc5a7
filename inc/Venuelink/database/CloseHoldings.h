// The lots that working closes hold, as the book learns of them from the
// order and trade returns. A close the broker accepted holds its lots (the
// kinds its offset takes, in the rule's order, among the lots no other
// working close holds) from its first return on; its fills take them; a
// cancel, a rejection or its last fill gives back the rest. A fill of an
// order that holds nothing (its return not seen yet, or never) takes the
// lots that no working close holds. The same as the exchange (and the
// simulated broker) does, so that both place every fill on the same lots.
//
// Owned by the database singleton and used only by threads attached to the
// database: the database's lock guards it. The provider's holdings go with
// its order rows.
#pragma once
#include <string>
#include <unordered_map>

#include "closerule/CloseRule.h"
#include "memdb/Memdb.h"

namespace Zelv::Venuelink {

class CCloseHoldings {
 public:
  // Whose lots a close takes: the provider's position of an instrument (its
  // code), direction ('2' long, '3' short) and hedge flag.
  struct CKey {
    int m_nProviderId = -1;
    std::string m_strInstrumentId;
    int m_nLongShort = 0;
    int m_nHedgeFlag = 0;
    bool operator==(const CKey&) const = default;
  };
  // One close order's part.
  struct CHolding {
    CKey m_key;
    closerule::Lots m_lots;  // what it holds now
    int m_nBooked = 0;       // the lots of its fills the book placed
    bool m_bSeen = false;    // a return of the order came (its lots taken then)
  };

  explicit CCloseHoldings(memdb::Database& db);
  CCloseHoldings(const CCloseHoldings&) = delete;
  CCloseHoldings& operator=(const CCloseHoldings&) = delete;

  // The order's part (by its row id), made empty for `key` if it had none.
  CHolding& Of(memdb::Oid order, const CKey& key);
  // The order's part; null when it has none.
  CHolding* Find(memdb::Oid order);
  // The order is done with: what it held is free again.
  void Release(memdb::Oid order);
  // What the closes of the position hold, but for `except`.
  closerule::Lots HeldOf(const CKey& key, memdb::Oid except = 0) const;
  // The provider's order rows went (a disconnection, an order query).
  void ClearProvider(int provider);

 private:
  void CheckAttached() const;

  memdb::Database& m_db;
  std::unordered_map<memdb::Oid, CHolding> m_holdings;  // by order row
};

}  // namespace Zelv::Venuelink
