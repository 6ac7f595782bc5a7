/*
 * Fills in the margin and fee an order freezes while its instrument has no margin or commission
 * rate, and looks after the rows of prepared and released frozen amounts. TakeBrokersFrozen splits
 * the broker's frozen totals over the waiting orders and keeps the result per lot in m_perLot.
 * Later pricing of an order reaches Freeze through FreezeWithoutRates, which finds the helper by
 * database in g_helpers and scales the kept figures to the lots left. Two mutexes guard this
 * state, g_helpersLock for the registry and m_lock for the shares, taken in that order.
 */
#include "Venuelink/database/FrozenHelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/SettleHelper.h"

namespace Zelv::Venuelink {

using memdb::Access;
using memdb::Cursor;
using memdb::Query;

// The pointer goes into the given row, so it lasts no longer than that row. A side that is neither
// buy nor sell, or a hedge flag not listed, gives null, which callers must test.
int* PrepareFrozenCounter(CPrepareForzen& row, int side, int hedgeFlag) {
  const bool buy = side == Dealcore::sideBuy;
  if (!buy && side != Dealcore::sideSell) return nullptr;
  switch (hedgeFlag) {
    case Dealcore::hfSpeculation: return buy ? &row.m_nSpeculationBuyNumber : &row.m_nSpeculationSellNumber;
    case Dealcore::hfArbitrage: return buy ? &row.m_nArbitrageBuyNumber : &row.m_nArbitrageSellNumber;
    case Dealcore::hfHedge: return buy ? &row.m_nHedgeBuyNumber : &row.m_nHedgeSellNumber;
    default: return nullptr;
  }
}

namespace {

// The frozen-funds helper of each open database: the pricing of an order's
// frozen amounts reaches it from the order's database.
std::mutex g_helpersLock;
std::vector<std::pair<const memdb::Database*, CFrozenHelper*>> g_helpers;

// Whether the order's margin is priced by a margin rate (an open of a
// future), and whether its instrument lacks it.
bool MarginWaitsForRate(const Dealcore::COrder& order, const CInstrumentTable& instrument) {
  // Options and stocks never wait, because CalcFrozenMargin prices their margin as 0 with or
  // without a rate.
  return order.m_nOpenClose == Dealcore::ocOpen && !instrument.m_refMarginRate &&
         !Zelv::Util::IsOptionType(instrument.m_nType) && !Zelv::Util::IsStockType(instrument.m_nType);
}

// Whether the order freezes a fee (FrozenMoneyOf) and its instrument lacks
// the commission rate.
bool FeeWaitsForRate(const Dealcore::COrder& order, const CInstrumentTable& instrument) {
  return !instrument.m_refCommissionRate &&
         (order.m_nOpenClose == Dealcore::ocOpen || Zelv::Util::IsClose(order.m_nOpenClose));
}

// The broker's margin of one lot of the position the open adds to (its
// instrument, side and hedge flag); false when there is none to take.
bool PositionMarginPerLot(memdb::Database& db, const Dealcore::COrder& order, double& perLot) {
  Cursor<CPositionTable> pos(db);
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, order.m_nProviderId)
      .eq(&CPositionTable::m_strInstrumentId, order.m_strInstrumentID)
      .eq(&CPositionTable::m_nLongShort, Zelv::Util::BuySellToLongShort(order.m_nSide, false))
      .eq(&CPositionTable::m_nHedgeFlag, order.m_nHedgeFlag);
  if (pos.select(q) == 0) return false;
  do {
    // Rows without lots are passed over, which also keeps the division from a zero divisor. A
    // margin of 30000 on 3 lots gives 10000 per lot.
    if (pos->m_nTotalPosition > 0 && IsFigure(pos->m_dMargin, EFigure::Amount) && pos->m_dMargin > 0) {
      perLot = pos->m_dMargin / pos->m_nTotalPosition;
      return true;
    }
  } while (pos.next());
  return false;
}

}  // namespace

CFrozenHelper::CFrozenHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CDBCommon* pDBCommon)
    : m_pDataBase(pDataBase), m_pSettleHelper(pSettleHelper), m_pDBCommon(pDBCommon) {
  // Without a database the helper is not registered, so FreezeWithoutRates cannot reach it.
  if (m_pDataBase == nullptr) return;
  std::lock_guard<std::mutex> lock(g_helpersLock);
  g_helpers.emplace_back(&m_pDataBase->GetDatabase(), this);
}

CFrozenHelper::~CFrozenHelper() {
  // FreezeWithoutRates holds this lock through its whole call to Freeze, so a helper cannot be
  // destroyed while it is pricing an order.
  std::lock_guard<std::mutex> lock(g_helpersLock);
  std::erase_if(g_helpers, [&](const auto& h) { return h.second == this; });
}

void CFrozenHelper::FreezeWithoutRates(Dealcore::COrder& order, Cursor<CInstrumentTable>& instrument) {
  if (instrument.isEmpty()) return;
  std::lock_guard<std::mutex> lock(g_helpersLock);
  // With no helper registered for the instrument's database, the order keeps the amounts its
  // caller has set.
  for (const auto& [db, helper] : g_helpers) {
    if (db != &instrument.database()) continue;
    helper->Freeze(order, instrument);
    return;
  }
}

void CFrozenHelper::Freeze(Dealcore::COrder& order, Cursor<CInstrumentTable>& instrument) {
  if (order.m_LeavesQty <= 0) return;
  const bool margin = MarginWaitsForRate(order, *instrument);
  const bool fee = FeeWaitsForRate(order, *instrument);
  // The share is copied out so that m_lock is not held during the position query below. A negative
  // field means the broker's answer gave no share of that kind.
  CPerLot lot;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_perLot.find(CKey(order.m_nProviderId, order.m_nSpecialKey));
    if (it != m_perLot.end()) {
      if (!margin && !fee) {
        m_perLot.erase(it);  // its rates came
      } else {
        lot = it->second;
      }
    }
  }
  // Shares are per lot, so the frozen amount shrinks as the order fills: at 500 per lot, 3 lots
  // left freeze 1500.
  const double leaves = order.m_LeavesQty;
  if (fee && lot.commission >= 0) order.m_dFroZenCommision = lot.commission * leaves;
  if (!margin) return;
  double perLot = 0;
  // The broker's own share comes first, even when it is 0; the margin of the held position is only
  // the fallback. With neither, the margin stays as the caller set it.
  if (lot.margin >= 0) {
    order.m_dFrozenMargin = lot.margin * leaves;
  } else if (PositionMarginPerLot(instrument.database(), order, perLot)) {
    order.m_dFrozenMargin = perLot * leaves;
  }
}

void CFrozenHelper::TakeBrokersFrozen(Cursor<CAccountDataTable>& account, double frozenMargin,
                                      double frozenCommission) {
  if (account.isEmpty()) return;
  // A negative, non-finite or out-of-bounds total is not taken, and the shares of that kind from
  // an earlier answer stay.
  const bool takeMargin = IsFigure(frozenMargin, EFigure::Amount);
  const bool takeFee = IsFigure(frozenCommission, EFigure::Amount);
  if (!takeMargin && !takeFee) return;
  memdb::Database& db = account.database();
  const int provider = account->m_nProviderId;
  // The book's own pricing of each working order, as the sum of the funds
  // reprices it.
  const int marginPriceType = account->GetMarginPriceType(db);
  struct CWaiting {
    CKey key;
    memdb::Ref<COrderTable> row;
    double value, lots;
  };
  std::vector<CWaiting> margins, fees;
  double pricedMargin = 0, pricedFee = 0;
  // Null pointers are enough here, since the pricing works from the database of the instrument
  // cursor.
  CSettleHelper settle(nullptr, nullptr);
  memdb::RowCursor<COrderTable> orders(db);
  Cursor<CInstrumentTable> instrument(db);
  for (const auto& ref : account->m_arrRefOrder) {
    if (!orders.setCurrent(ref) || !orders->IsNoTrade() || orders->m_LeavesQty <= 0) continue;
    // Pricing works on a copy, so the stored row keeps its old amounts until the last loop.
    COrderTable o(*orders);
    if (!o.GetInstrument(instrument)) continue;
    // This ends in Freeze, which locks m_lock, so the pass must run before m_lock is taken below.
    // What Freeze fills in from old shares is not counted, because only amounts priced by a rate
    // are added up.
    settle.CalcOrderFrozen(marginPriceType, o, instrument);
    const CFrozenMoney held = FrozenMoneyOf(o);
    const double price = std::isfinite(o.m_dPrice) && o.m_dPrice > 0 ? o.m_dPrice : 0;
    const CWaiting waiting{CKey(o.m_nProviderId, o.m_nSpecialKey), ref,
                           price * o.m_LeavesQty * instrument->m_dFactor, static_cast<double>(o.m_LeavesQty)};
    if (MarginWaitsForRate(o, *instrument)) {
      margins.push_back(waiting);
    } else {
      pricedMargin += held.margin;
    }
    if (FeeWaitsForRate(o, *instrument)) {
      fees.push_back(waiting);
    } else {
      pricedFee += held.commission;
    }
  }
  // What the priced orders leave of the broker's figure, shared by value
  // (by lots when no order has one), per lot.
  auto share = [&](std::vector<CWaiting>& waiting, double rest, double CPerLot::*field) {
    if (waiting.empty()) return;
    double total = 0;
    for (const CWaiting& w : waiting) total += w.value;
    // A total that overflowed to infinity also falls back to lots.
    const bool byLots = !(std::isfinite(total) && total > 0);
    if (byLots) {
      total = 0;
      for (const CWaiting& w : waiting) total += w.lots;
    }
    // When the priced orders already exceed the broker's total, the waiting ones get 0. That still
    // counts as a given share, so Freeze does not turn to the position's margin.
    rest = std::max(0.0, rest);
    // With 800 to share, an order of 2 lots worth 30000 and one of 1 lot worth 10000 get 600 and
    // 200, or 300 and 200 per lot. The lots are above 0, as orders with nothing left were skipped.
    for (const CWaiting& w : waiting) m_perLot[w.key].*field = rest * ((byLots ? w.lots : w.value) / total) / w.lots;
  };
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The provider's figures of each kind taken are the answer's anew.
    for (auto& [key, lot] : m_perLot) {
      // Resetting first drops the shares of orders that no longer wait; other providers' shares
      // are untouched.
      if (key.first != provider) continue;
      if (takeMargin) lot.margin = -1;
      if (takeFee) lot.commission = -1;
    }
    if (takeMargin) share(margins, frozenMargin - pricedMargin, &CPerLot::margin);
    if (takeFee) share(fees, frozenCommission - pricedFee, &CPerLot::commission);
    std::erase_if(m_perLot, [](const auto& e) { return e.second.margin < 0 && e.second.commission < 0; });
  }
  // The rows hold what they freeze now: the next change of one of them
  // moves the totals from there.
  Cursor<COrderTable> row(db, Access::ForUpdate);
  // An order that waits for both rates is in both lists and is recalculated twice.
  for (const std::vector<CWaiting>* waiting : {&margins, &fees}) {
    for (const CWaiting& w : *waiting) {
      if (!row.setCurrent(w.row)) continue;
      row->CalcFrozen(db);
      row.update();
    }
  }
}

bool CFrozenHelper::ReleaseOrderFrozen(int orderId, Cursor<CTotalFrozenTable>& total) {
  if (total.isEmpty()) return false;
  Cursor<COrderFrozenTable> c(total.database(), Access::ForUpdate);
  Query<COrderFrozenTable> q;
  q.eq(&COrderFrozenTable::m_nOrderId, orderId);
  if (c.select(q) == 0) return false;
  // The total is changed through the caller's cursor, and no update is called on it here. The
  // amounts must be read before the row is removed.
  total->m_dFrozenCommission -= c->m_dFrozenCommission;
  total->m_dFrozenMargin -= c->m_dFrozenMargin;
  total->m_dFrozenPremium -= c->m_dFrozenPremium;
  c.remove();
  return true;
}

CPrepareFrozenHelper::CPrepareFrozenHelper(CDataBase* pDataBase, CDBCommon* pDBCommon)
    : m_pDataBase(pDataBase), m_pDBCommon(pDBCommon) {}
CPrepareFrozenHelper::~CPrepareFrozenHelper() = default;

bool CPrepareFrozenHelper::RemovePrepareFrozen(int orderId) {
  Cursor<CPrepareForzen> c(m_pDataBase->GetDatabase(), Access::ForUpdate);
  Query<CPrepareForzen> q;
  q.eq(&CPrepareForzen::m_nOrderId, orderId);
  if (c.select(q) == 0) return false;
  c.remove();
  return true;
}

int CPrepareFrozenHelper::GetPrepareFrozenQty(int instrumentId, int side, int hedgeFlag) {
  Cursor<CPrepareForzen> c(m_pDataBase->GetDatabase());
  Query<CPrepareForzen> q;
  q.eq(&CPrepareForzen::m_nInstrumentId, instrumentId);
  int sum = 0;
  if (c.select(q) > 0) {
    do {
      // The counter is null for an unknown side or hedge flag, so such a request sums to 0.
      if (int* counter = PrepareFrozenCounter(*c, side, hedgeFlag)) sum += *counter;
    } while (c.next());
  }
  return sum;
}

}  // namespace Zelv::Venuelink
