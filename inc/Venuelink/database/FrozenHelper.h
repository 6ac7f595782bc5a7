// What a pending order holds back: the lots promised to closing orders in
// flight, and the frozen margin, commission and premium of one order.
#pragma once
#include "Venuelink/database/DataTable.h"

namespace Zelv::Venuelink {

class CDataBase;
class CDBCommon;
class CSettleHelper;

class CFrozenHelper {
 public:
  CFrozenHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CDBCommon* pDBCommon);
  virtual ~CFrozenHelper();
  CFrozenHelper(const CFrozenHelper&) = delete;
  CFrozenHelper& operator=(const CFrozenHelper&) = delete;

  // Subtracts the order's frozen amounts from the cursor's totals record and
  // removes the order's frozen row; false for an empty cursor or no row.
  bool ReleaseOrderFrozen(int orderId, memdb::Cursor<CTotalFrozenTable>& total);

 private:
  CDataBase* m_pDataBase;
  CSettleHelper* m_pSettleHelper;
  CDBCommon* m_pDBCommon;
};

class CPrepareFrozenHelper {
 public:
  CPrepareFrozenHelper(CDataBase* pDataBase, CDBCommon* pDBCommon);
  virtual ~CPrepareFrozenHelper();
  CPrepareFrozenHelper(const CPrepareFrozenHelper&) = delete;
  CPrepareFrozenHelper& operator=(const CPrepareFrozenHelper&) = delete;

  // Removes the first pre-frozen row of the order (any provider).
  bool RemovePrepareFrozen(int orderId);
  // The lots frozen for the instrument in the counter of hedge flag and side.
  int GetPrepareFrozenQty(int instrumentId, int side, int hedgeFlag);

 private:
  CDataBase* m_pDataBase;
  CDBCommon* m_pDBCommon;
};

// The counter of a pre-frozen row for hedge flag and side; null for a pair
// that names none.
int* PrepareFrozenCounter(CPrepareForzen& row, int side, int hedgeFlag);

}  // namespace Zelv::Venuelink
