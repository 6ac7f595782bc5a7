// What a pending order holds back: the lots promised to closing orders in
// flight, and the frozen margin, commission and premium of one order.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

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

  // The broker's funds answer (its frozen margin and commission, before the
  // book sums its own): what the account's working orders of instruments
  // with the rate do not explain is held, per lot, by those whose
  // instrument has no rate yet, shared by their value. A figure that is no
  // usable amount is left alone.
  void TakeBrokersFrozen(memdb::Cursor<CAccountDataTable>& account, double frozenMargin, double frozenCommission);

  // A working order whose instrument has no margin rate (an open) or no
  // commission rate yet freezes from the broker's figures until the rate
  // comes: per lot what the last funds answer left to it, else (the margin)
  // the broker's margin of a lot of the position of its instrument, side
  // and hedge flag. Called once the book priced what its rates price; an
  // order without such a figure keeps what the book gave it.
  static void FreezeWithoutRates(Dealcore::COrder& order, memdb::Cursor<CInstrumentTable>& instrument);

 private:
  // Per lot; below 0: none.
  struct CPerLot {
    double margin = -1;
    double commission = -1;
  };
  using CKey = std::pair<int, std::int64_t>;  // provider, the broker's order key
  void Freeze(Dealcore::COrder& order, memdb::Cursor<CInstrumentTable>& instrument);

  CDataBase* m_pDataBase;
  CSettleHelper* m_pSettleHelper;
  CDBCommon* m_pDBCommon;
  std::map<CKey, CPerLot> m_perLot;
  std::mutex m_lock;  // guards m_perLot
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
