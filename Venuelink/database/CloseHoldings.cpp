/*
 * Tracks how many lots of a position are held by closing orders that still work or whose fills are
 * not yet booked. m_parts has one record per order and m_queues one queue per position; Place
 * turns the state of a record into its queue entry, and the tracking and rebuilding methods go
 * through it. An order enters by Follow, Booked lowers what it holds as fills reach the book, and
 * Plan and Closable read the queues. The two maps must change together, under an attached
 * database.
 */
#include "Venuelink/database/CloseHoldings.h"

#include <algorithm>

#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

CCloseHoldings::CCloseHoldings(memdb::Database& db) : m_db(db) {}

void CCloseHoldings::CheckAttached() const {
  if (!m_db.isAttached()) wincompat::ReportAssert("the database is attached", __FILE__, __LINE__);
}

// A working close holds its whole unbooked volume, an ended one just the fills not yet booked.
// With volume 10, traded 4 and booked 3 it holds 7 while working and 1 once it has ended. The
// floor of 0 covers bookings that run ahead of the order row.
int CCloseHoldings::Pending(const CPart& p) {
  const CClose& c = p.m_close;
  return std::max(0, (c.m_bWorks ? c.m_nVolume : c.m_nTraded) - p.m_nBooked);
}

closerule::Queue* CCloseHoldings::QueueOf(const CKey& key) { return const_cast<closerule::Queue*>(FindQueue(key)); }

const closerule::Queue* CCloseHoldings::FindQueue(const CKey& key) const {
  auto it = m_queues.find(key);
  return it == m_queues.end() ? nullptr : &it->second;
}

void CCloseHoldings::Place(memdb::Oid order, CPart& part) {
  const int pending = Pending(part);
  closerule::Queue* queue = QueueOf(part.m_close.m_key);
  if (pending > 0) {
    if (!queue) queue = &m_queues.try_emplace(part.m_close.m_key, part.m_close.m_strExchange).first->second;
    queue->Add(order, part.m_close.m_nOffset, pending);
  } else if (queue) {
    queue->Remove(order);
    // Has to come before the record is erased below: part is a reference into m_parts and its key
    // is still read here.
    if (queue->Empty()) m_queues.erase(part.m_close.m_key);
  }
  // Done with: it ended and its fills are in.
  if (pending == 0 && !part.m_close.m_bWorks) m_parts.erase(order);
}

void CCloseHoldings::Drop(memdb::Oid order) {
  auto it = m_parts.find(order);
  if (it == m_parts.end()) return;
  // Copied, since the erase below destroys the record the key lives in.
  const CKey key = it->second.m_close.m_key;
  m_parts.erase(it);
  if (closerule::Queue* queue = QueueOf(key)) {
    queue->Remove(order);
    if (queue->Empty()) m_queues.erase(key);
  }
}

// booked counts when the order is first seen; later calls keep the record's own count and replace
// just the close.
void CCloseHoldings::Follow(memdb::Oid order, const CClose& close, int booked) {
  CheckAttached();
  auto [it, first] = m_parts.try_emplace(order);
  CPart& part = it->second;
  if (first) {
    part.m_nBooked = std::max(0, booked);
    part.m_nSeq = ++m_nNextSeq;
  } else if (!(part.m_close.m_key == close.m_key)) {
    // The row names another position now: it starts again there.
    const int was = part.m_nBooked;
    // Drop erases the record, so the nested Follow sees the order as new, gives it a fresh m_nSeq
    // and cannot recurse again.
    Drop(order);
    Follow(order, close, was);
    return;
  }
  part.m_close = close;
  Place(order, part);
}

bool CCloseHoldings::Knows(memdb::Oid order) const {
  CheckAttached();
  return m_parts.count(order) != 0;
}

bool CCloseHoldings::Plan(memdb::Oid order, const CKey& key, int offset, int volume, const closerule::Lots& lots,
                          closerule::Lots* plan) const {
  CheckAttached();
  const closerule::Queue* queue = FindQueue(key);
  if (!queue) return false;
  *plan = queue->Plan(order, offset, volume, lots);
  return true;
}

void CCloseHoldings::Booked(memdb::Oid order, int volume) {
  CheckAttached();
  auto it = m_parts.find(order);
  if (it == m_parts.end() || volume <= 0) return;
  it->second.m_nBooked += volume;
  Place(order, it->second);
}

int CCloseHoldings::Closable(const CKey& key, const std::string& exchange, int offset,
                             const closerule::Lots& lots) const {
  CheckAttached();
  if (const closerule::Queue* queue = FindQueue(key)) return queue->Closable(offset, lots);
  return closerule::Count(closerule::StepsOf(exchange, offset), lots);
}

void CCloseHoldings::RebuildFromOrders(int provider, const std::vector<std::pair<memdb::Oid, CClose>>& closes) {
  CheckAttached();
  ClearProvider(provider);
  for (const auto& [order, close] : closes) {
    if (close.m_key.m_nProviderId != provider || !close.m_bWorks) continue;
    // Every fill the answer counts is in the lots the book holds or will
    // hold: it places what remains.
    Follow(order, close, close.m_nTraded);
  }
}

void CCloseHoldings::RebuildFromPositions(int provider, const std::unordered_map<memdb::Oid, CClose>& rows) {
  CheckAttached();
  // The queues again, in the order the closes were accepted.
  std::vector<std::pair<long long, memdb::Oid>> orders;
  for (const auto& [order, part] : m_parts)
    if (part.m_close.m_key.m_nProviderId == provider) orders.emplace_back(part.m_nSeq, order);
  // Sorting by m_nSeq gives the closes their earlier order in the queues. The list is separate
  // because Place may erase from m_parts.
  std::sort(orders.begin(), orders.end());
  std::erase_if(m_queues, [provider](const auto& q) { return q.first.m_nProviderId == provider; });
  for (const auto& [seq, order] : orders) {
    auto row = rows.find(order);
    if (row == rows.end()) {
      m_parts.erase(order);
      continue;
    }
    CPart& part = m_parts[order];
    part.m_close = row->second;
    part.m_nBooked = row->second.m_nTraded;
    Place(order, part);
  }
}

void CCloseHoldings::ClearProvider(int provider) {
  CheckAttached();
  std::erase_if(m_parts, [provider](const auto& p) { return p.second.m_close.m_key.m_nProviderId == provider; });
  std::erase_if(m_queues, [provider](const auto& q) { return q.first.m_nProviderId == provider; });
}

}  // namespace Zelv::Venuelink
