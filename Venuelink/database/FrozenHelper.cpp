#include "Venuelink/database/FrozenHelper.h"

#include "Dealcore/basedata/Order.h"
#include "Venuelink/database/DataBase.h"

namespace Zelv::Venuelink {

using memdb::Access;
using memdb::Cursor;
using memdb::Query;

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

CFrozenHelper::CFrozenHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CDBCommon* pDBCommon)
    : m_pDataBase(pDataBase), m_pSettleHelper(pSettleHelper), m_pDBCommon(pDBCommon) {}
CFrozenHelper::~CFrozenHelper() = default;

bool CFrozenHelper::ReleaseOrderFrozen(int orderId, Cursor<CTotalFrozenTable>& total) {
  if (total.isEmpty()) return false;
  Cursor<COrderFrozenTable> c(total.database(), Access::ForUpdate);
  Query<COrderFrozenTable> q;
  q.eq(&COrderFrozenTable::m_nOrderId, orderId);
  if (c.select(q) == 0) return false;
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
      if (int* counter = PrepareFrozenCounter(*c, side, hedgeFlag)) sum += *counter;
    } while (c.next());
  }
  return sum;
}

}  // namespace Zelv::Venuelink
