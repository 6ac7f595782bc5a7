// The lots that working closes hold, as the book learns of them from the
// order and trade returns and the broker's order and position answers. The
// book keeps, per position, the queue of its working closes in the order the
// broker accepted them (closerule::Queue, the simulated broker's own): each
// holds its volume still to be placed of the lots the closes before it left
// free, in the kinds its offset takes. A fill closes what its order holds
// first; a fill of an order the book does not know takes the lots no close
// holds. A close leaves the queue once it ended and its fills are placed.
//
// A close's volume still to be placed: while it works, its volume less the
// lots of its fills the book took in (placed or not: a fill that found no
// position still counts); once it ended, its traded volume less those.
//
// The queues are rebuilt whenever the broker's answers load the orders or
// the positions anew (a login, a reconnection, a query): from the working
// closes of the order rows, in the order the broker accepted them, each
// holding its remaining volume. So the book's free lots are the broker's
// after every answer, whatever happened while the connection was away.
//
// Owned by the database singleton and used only by threads attached to the
// database: the database's lock guards it.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "closerule/CloseQueue.h"
#include "closerule/CloseRule.h"
#include "memdb/Memdb.h"

namespace Zelv::Venuelink {

class COrderTable;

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
    bool operator<(const CKey& o) const {
      return std::tie(m_nProviderId, m_strInstrumentId, m_nLongShort, m_nHedgeFlag) <
             std::tie(o.m_nProviderId, o.m_strInstrumentId, o.m_nLongShort, o.m_nHedgeFlag);
    }
  };
  // The state of a close order as its row shows it.
  struct CClose {
    CKey m_key;
    std::string m_strExchange;  // the instrument's exchange (its close rule)
    int m_nOffset = 0;
    int m_nVolume = 0;   // the order's volume
    int m_nTraded = 0;   // its traded volume
    bool m_bWorks = false;  // queued, partly traded and queued, or not yet answered
  };

  explicit CCloseHoldings(memdb::Database& db);
  CCloseHoldings(const CCloseHoldings&) = delete;
  CCloseHoldings& operator=(const CCloseHoldings&) = delete;

  // A return of the close order (by its row id): it joins its position's
  // queue at its first return, behind the closes there, and holds what it
  // still has to place. `booked` is the lots of its fills the book took in
  // before it knew the order (its first return only).
  void Follow(memdb::Oid order, const CClose& close, int booked);
  // Whether the book follows the order.
  bool Knows(memdb::Oid order) const;
  // The lots of each kind a fill of `volume` of the order (0: one the book
  // does not know) closes, given the position's lots; false when no close
  // of the position works (the fill closes by the rule over all the lots).
  bool Plan(memdb::Oid order, const CKey& key, int offset, int volume, const closerule::Lots& lots,
            closerule::Lots* plan) const;
  // The book took in a fill of `volume` lots of the order.
  void Booked(memdb::Oid order, int volume);
  // The volume a new close of this offset may take of the position's lots:
  // its kinds' lots no working close holds.
  int Closable(const CKey& key, const std::string& exchange, int offset, const closerule::Lots& lots) const;

  // The broker answered the provider's orders anew: the queues are the
  // working closes of `closes` (in the order the broker accepted them),
  // each holding its remaining volume.
  void RebuildFromOrders(int provider, const std::vector<std::pair<memdb::Oid, CClose>>& closes);
  // The broker answered the provider's positions anew: every fill of the
  // closes it followed is in them; each holds its remaining volume (`rows`
  // gives the order rows as they stand now, by id).
  void RebuildFromPositions(int provider, const std::unordered_map<memdb::Oid, CClose>& rows);
  // The provider's order rows went (a disconnection, an order query).
  void ClearProvider(int provider);

 private:
  struct CPart {
    CClose m_close;
    int m_nBooked = 0;    // the lots of its fills the book took in
    long long m_nSeq = 0;  // its place in the order the broker accepted the closes
  };
  // The volume the close still has to place.
  static int Pending(const CPart& p);
  void Place(memdb::Oid order, CPart& part);
  void Drop(memdb::Oid order);
  closerule::Queue* QueueOf(const CKey& key);
  const closerule::Queue* FindQueue(const CKey& key) const;
  void CheckAttached() const;

  memdb::Database& m_db;
  std::unordered_map<memdb::Oid, CPart> m_parts;  // by order row
  std::map<CKey, closerule::Queue> m_queues;      // by position
  long long m_nNextSeq = 0;
};

}  // namespace Zelv::Venuelink
